#include "xbase/cdx/index_file.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/system_error.h"
#include "xbase/cdx/index_header.h"
#include "xbase/cdx/index_page.h"
#include "xbase/cdx/index_pager.h"
#include "xbase/cdx/index_tree.h"
#include "xbase/file_status.h"

namespace orvanel {

namespace {

// Where a new file puts things: the directory's header, its one leaf, the
// tag's header, the tag's root; further pages follow.
constexpr uint32_t kBagRoot = 0x400;
// One 512-byte page past the directory's leaf: 0x400 + 0x200 = 0x600. The same number is stored in
// the directory's entry, which is how FindTag gets to the header.
constexpr uint32_t kTagHeader = 0x600;
// The tag's header takes 1024 bytes, so 0x600 + 0x400 = 0xA00. Write also uses this as the size of
// the block it writes first.
constexpr uint32_t kTagRoot = 0xA00;
// Also the key length of the directory's own tree; FindTag refuses a directory with any other.
constexpr uint16_t kTagNameLength = 10;

// The pad is the byte a leaf drops from the end of a key and puts back on reading, so a tree given
// the wrong form rebuilds keys with the wrong tail.
KeyForm FormFor(uint16_t key_length, bool numeric) {
  KeyForm form;
  form.key_length = key_length;
  form.pad = numeric ? 0x00 : 0x20;
  return form;
}

// The directory key of a tag name: upper case, cut to ten characters,
// blank padded.
std::string TagNameKey(const std::string& name, size_t key_length) {
  // Starting from blanks does the padding: with key_length 10, "ab" becomes "AB" and eight blanks.
  std::string key(key_length, ' ');
  for (size_t i = 0; i < name.size() && i < kTagNameLength && i < key_length; ++i) {
    char ch = name[i];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    key[i] = ch;
  }
  return key;
}

bool ValidDefinition(const TagDefinition& tag) {
  if (tag.name.empty()) return false;
  for (char ch : tag.name) {
    unsigned char u = static_cast<unsigned char>(ch);
    // Accepts 0x21 to 0x7E. A blank must be refused because blanks pad the stored name and are
    // trimmed off again on reading.
    if (u <= 0x20 || u >= 0x7F) return false;
  }
  if (tag.key_length < 1 || tag.key_length > kMaxKeyLength) return false;
  if (tag.numeric && tag.key_length != 8) return false;
  if (tag.key.empty()) return false;
  for (const std::string* text : {&tag.key, &tag.filter}) {
    if (text->size() > kMaxExpressionLength) return false;
    // Both texts end at a zero in the header's pool, so a zero inside one would cut it short
    // there.
    if (text->find('\0') != std::string::npos) return false;
  }
  return true;
}

// Why a definition or its entries cannot be written, checked before any
// file is touched: success, or 13 for the definition, 87 for a key's
// length.
Status Refusal(const TagDefinition& tag, const std::vector<IndexEntry>& entries) {
  if (!ValidDefinition(tag)) return InvalidData();
  for (const IndexEntry& e : entries) {
    // The tree is handed a bare pointer and takes the length from its form, so a shorter key would
    // be read past its end.
    if (e.key.size() != tag.key_length) return InvalidParameter();
  }
  return Status();
}

// The record number breaks ties, so rows with equal keys have one fixed order and exact duplicates
// end up side by side.
bool EntryLess(const IndexEntry& a, const IndexEntry& b) {
  if (a.key != b.key) return a.key < b.key;
  return a.record < b.record;
}

}  // namespace

// Members are destroyed last to first, so a file that Open handed over outlives the pager and the
// tree that work on it.
struct IndexFile::Rep {
  std::unique_ptr<File> owned_file;  // a file Open opened; else the writer's
  File* file = nullptr;
  std::unique_ptr<IndexPager> pager;
  std::unique_ptr<IndexTree> tree;  // declared last: it goes first, then its pager
  TagDefinition tag;
  bool writable = false;
};

IndexFile::IndexFile(std::unique_ptr<Rep> rep) : rep_(std::move(rep)) {}

// Defaulted here, not in the header, because unique_ptr can delete a Rep only where the type is
// complete.
IndexFile::~IndexFile() = default;

const TagDefinition& IndexFile::tag() const { return rep_->tag; }

// Keeps tag().numeric and the tree's pad in step; the key length stays as it was.
void IndexFile::SetKeyType(bool numeric) {
  rep_->tag.numeric = numeric;
  rep_->tree->set_form(FormFor(rep_->tag.key_length, numeric));
}

Status IndexFile::CreateIn(File* file, const TagDefinition& tag, std::vector<IndexEntry> entries,
                           std::unique_ptr<IndexFile>* out) {
  out->reset();
  Status s = Refusal(tag, entries);
  if (s.ok()) s = file->Truncate(0);
  if (!s.ok()) return s;
  return Write(file, tag, std::move(entries), out);
}

Status IndexFile::Write(File* file, const TagDefinition& tag, std::vector<IndexEntry> entries,
                        std::unique_ptr<IndexFile>* out) {
  std::unique_ptr<Rep> rep(new Rep);
  rep->file = file;
  rep->writable = true;
  rep->tag = tag;
  // std::string compares as unsigned bytes (char_traits<char>::compare is
  // memcmp-like), which is the index's order.
  std::sort(entries.begin(), entries.end(), EntryLess);
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const IndexEntry& a, const IndexEntry& b) {
                              return a.key == b.key && a.record == b.record;
                            }),
                entries.end());

  // Directory header, directory leaf and tag header are adjacent: one
  // write.
  std::vector<uint8_t> head(kTagRoot, 0);
  IndexHeader bag;
  bag.root = kBagRoot;
  bag.key_length = kTagNameLength;
  bag.options = kIndexCompact | kIndexCompound | kIndexStructural;
  if (!EncodeIndexHeader(bag, head.data())) return InvalidData();

  IndexNode bag_leaf;
  bag_leaf.attributes = kNodeLeaf | kNodeRoot;
  bag_leaf.keys = TagNameKey(tag.name, kTagNameLength);
  bag_leaf.records.push_back(kTagHeader);
  if (!EncodeNode(bag_leaf, FormFor(kTagNameLength, false), &head[kBagRoot])) {
    return InvalidData();
  }

  IndexHeader th;
  th.root = kTagRoot;
  th.key_length = tag.key_length;
  th.options = kIndexCompact | kIndexCompound;
  if (!tag.filter.empty()) th.options |= kIndexHasFor;
  th.key_expression = tag.key;
  th.for_expression = tag.filter;
  if (!EncodeIndexHeader(th, &head[kTagHeader])) return InvalidData();

  Status s = file->Write(0, head.data(), head.size());
  if (!s.ok()) return s;
  rep->pager.reset(new IndexPager(file, kTagRoot + kIndexPageSize));
  rep->tree.reset(new IndexTree(rep->pager.get(), kTagRoot, FormFor(tag.key_length, tag.numeric)));
  rep->tree->InitEmptyRoot();
  rep->tree->set_write_through(false);
  for (const IndexEntry& e : entries) {
    s = rep->tree->Insert(e.key.data(), e.record);
    if (!s.ok()) return s;
  }
  s = rep->tree->Flush();
  if (!s.ok()) return s;
  rep->tree->set_write_through(true);
  out->reset(new IndexFile(std::move(rep)));
  return Status();
}

Status IndexFile::Open(const char* path, const char* tag_name, std::unique_ptr<IndexFile>* out,
                       IndexLayout* layout) {
  out->reset();
  if (layout != nullptr) *layout = IndexLayout();
  std::unique_ptr<File> file;
  Status s = Env::Current()->OpenFile(path, File::kReadOnly, &file);
  if (!s.ok()) return s;
  s = Read(file.get(), tag_name, false, out, layout);
  // The Rep already holds the raw pointer; moving the unique_ptr does not move the File, so that
  // pointer stays good.
  if (s.ok()) (*out)->rep_->owned_file = std::move(file);
  return s;
}

// Leaves owned_file empty, so the caller's file must stay open for as long as the IndexFile is
// used.
Status IndexFile::Attach(File* file, const char* tag_name, std::unique_ptr<IndexFile>* out,
                         IndexLayout* layout) {
  return Read(file, tag_name, true, out, layout);
}

Status IndexFile::Read(File* file, const char* tag_name, bool writable,
                       std::unique_ptr<IndexFile>* out, IndexLayout* layout) {
  out->reset();
  IndexLayout unused;
  if (layout == nullptr) layout = &unused;
  *layout = IndexLayout();
  std::unique_ptr<Rep> rep(new Rep);
  rep->file = file;
  rep->writable = writable;
  uint64_t size = 0;
  Status s = file->Size(&size);
  if (!s.ok()) return s;
  rep->pager.reset(new IndexPager(file, size));
  IndexPager* pager = rep->pager.get();
  if (size < kIndexHeaderSize) return InvalidData();
  uint32_t tag_header = 0;
  std::string name;
  s = FindTag(pager, tag_name, layout, &name, &tag_header);
  if (!s.ok()) return s;

  std::vector<uint8_t> header(kIndexHeaderSize);
  s = pager->ReadExact(tag_header, header.data(), header.size());
  if (!s.ok()) return s;
  IndexHeader th;
  if (!DecodeIndexHeader(header.data(), &th)) return InvalidData();
  TagDefinition& def = rep->tag;
  def.name = name;
  def.key = th.key_expression;
  def.filter = th.for_expression;
  def.key_length = th.key_length;
  def.numeric = th.key_length == 8;
  layout->tag_read = true;
  layout->tag = def;
  layout->machine_order = MachineCollation(th.collation);
  layout->unique = (th.options & kIndexUnique) != 0;
  rep->tree.reset(new IndexTree(pager, th.root, FormFor(def.key_length, def.numeric)));
  // The structure is checked now; key order, which depends on the key
  // type, when the keys are read.
  s = rep->tree->Walk(nullptr, false);
  if (!s.ok()) return s;
  out->reset(new IndexFile(std::move(rep)));
  return Status();
}

// Reads the whole directory into memory, lists the names in the layout, then picks one entry. No
// match, or an empty directory, gives InvalidData.
Status IndexFile::FindTag(IndexPager* pager, const char* tag_name, IndexLayout* layout,
                          std::string* name, uint32_t* tag_header) {
  std::vector<uint8_t> header(kIndexHeaderSize);
  Status s = pager->ReadExact(0, header.data(), header.size());
  if (!s.ok()) return s;
  IndexHeader bag;
  if (!DecodeIndexHeader(header.data(), &bag)) return InvalidData();
  if (bag.key_length != kTagNameLength) return InvalidData();

  // The directory: tag names with the offsets of their headers.
  std::vector<IndexEntry> tags;
  {
    IndexTree bag_tree(pager, bag.root, FormFor(bag.key_length, false));
    s = bag_tree.Walk(&tags, true);
    if (!s.ok()) return s;
  }
  layout->tag_count = tags.size();
  for (const IndexEntry& t : tags) {
    std::string name = t.key;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    layout->tag_names.push_back(name);
  }
  const IndexEntry* chosen = nullptr;
  // A null name counts as empty. TagNameKey returns ten characters here, so an empty `wanted` can
  // only mean that no name was given.
  std::string wanted = tag_name && *tag_name ? TagNameKey(tag_name, bag.key_length) : "";
  for (const IndexEntry& t : tags) {
    // Checked for each entry, not just the chosen one, so a single bad offset refuses the file. An
    // offset below 1024 would lie inside the directory's own header.
    if (!pager->ValidHeaderOffset(t.record) || t.record < kIndexHeaderSize) {
      return InvalidData();
    }
    if (wanted.empty()) {
      // No name: the first tag created, which has the lowest header.
      if (chosen == nullptr || t.record < chosen->record) chosen = &t;
    } else if (t.key == wanted && chosen == nullptr) {
      chosen = &t;
    }
  }
  if (chosen == nullptr) return InvalidData();
  *name = chosen->key;
  // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, which erases
  // it all.
  name->erase(name->find_last_not_of(' ') + 1);
  *tag_header = chosen->record;
  return Status();
}

Status IndexFile::Insert(const IndexEntry& entry) {
  return Insert(entry.key.data(), entry.key.size(), entry.record);
}

Status IndexFile::Insert(const char* key, size_t key_size, uint32_t record) {
  if (!rep_->writable) return AccessDenied();
  // The last point where the length is known: the tree gets only the pointer.
  if (key_size != rep_->tag.key_length) return InvalidParameter();
  return rep_->tree->Insert(key, record);
}

Status IndexFile::ReadAll(std::vector<IndexEntry>* out) const {
  out->clear();
  Status s = rep_->tree->Walk(out, true);
  // Drops the entries gathered before the damage was met, so a failed read leaves no partial list.
  if (!s.ok()) out->clear();
  return s;
}

Status IndexFile::ForEach(const EntryVisitor& visit) const {
  return rep_->tree->ForEach(&visit, true);
}

bool IndexFile::Contains(const IndexEntry& entry) const {
  // A key of another length cannot be in the tree, and Find would read key_length bytes from it
  // regardless.
  if (entry.key.size() != rep_->tag.key_length) return false;
  return rep_->tree->Find(entry.key.data(), entry.record);
}

Status IndexFile::BumpChangeCounter() {
  if (!rep_->writable) return AccessDenied();
  uint8_t counter[4];
  size_t got = 0;
  Status s = rep_->file->Read(8, counter, sizeof counter, &got);
  if (!s.ok()) return s;
  if (got != sizeof counter) return InvalidData();
  StoreBe32(counter, LoadBe32(counter) + 1);
  return rep_->file->Update(8, counter, sizeof counter);
}

Status IndexFile::Sync() { return rep_->file->Sync(); }

}  // namespace orvanel
