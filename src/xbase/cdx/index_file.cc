#include "xbase/cdx/index_file.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/file.h"
#include "xbase/cdx/index_header.h"
#include "xbase/cdx/index_page.h"
#include "xbase/cdx/index_pager.h"
#include "xbase/cdx/index_tree.h"
#include "platform/system_error.h"

namespace orvanel {

namespace {

constexpr unsigned long kAccessDenied = 5;
using system_error::kInvalidData;
constexpr unsigned long kInvalidParameter = 87;

// Where a new file puts things: the directory's header, its one leaf, the
// tag's header, the tag's root; further pages follow.
constexpr uint32_t kBagRoot = 0x400;
constexpr uint32_t kTagHeader = 0x600;
constexpr uint32_t kTagRoot = 0xA00;
constexpr uint16_t kTagNameLength = 10;

KeyForm FormFor(uint16_t key_length, bool numeric) {
  KeyForm form;
  form.key_length = key_length;
  form.pad = numeric ? 0x00 : 0x20;
  return form;
}

// The directory key of a tag name: upper case, cut to ten characters,
// blank padded.
std::string TagNameKey(const std::string& name, size_t key_length) {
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
    if (u <= 0x20 || u >= 0x7F) return false;
  }
  if (tag.key_length < 1 || tag.key_length > kMaxKeyLength) return false;
  if (tag.numeric && tag.key_length != 8) return false;
  if (tag.key.empty()) return false;
  for (const std::string* text : {&tag.key, &tag.filter}) {
    if (text->size() > kMaxExpressionLength) return false;
    if (text->find('\0') != std::string::npos) return false;
  }
  return true;
}

// Why a definition or its entries cannot be written, checked before any
// file is touched: 0, or 13 for the definition, 87 for a key's length.
unsigned long Refusal(const TagDefinition& tag, const std::vector<IndexEntry>& entries) {
  if (!ValidDefinition(tag)) return kInvalidData;
  for (const IndexEntry& e : entries) {
    if (e.key.size() != tag.key_length) return kInvalidParameter;
  }
  return 0;
}

bool EntryLess(const IndexEntry& a, const IndexEntry& b) {
  if (a.key != b.key) return a.key < b.key;
  return a.record < b.record;
}

}  // namespace

struct IndexFile::Rep {
  File* file = nullptr;
  std::unique_ptr<IndexPager> pager;
  std::unique_ptr<IndexTree> tree;
  TagDefinition tag;
  bool writable = false;
  bool owns_file = true;

  ~Rep() {
    tree.reset();
    pager.reset();
    if (owns_file) delete file;
  }
};

IndexFile::IndexFile(Rep* rep) : rep_(rep) {}

IndexFile::~IndexFile() { delete rep_; }

const TagDefinition& IndexFile::tag() const { return rep_->tag; }

void IndexFile::SetKeyType(bool numeric) {
  rep_->tag.numeric = numeric;
  rep_->tree->set_form(FormFor(rep_->tag.key_length, numeric));
}

unsigned long IndexFile::Create(const char* path, const TagDefinition& tag,
                                std::vector<IndexEntry> entries,
                                IndexFile** out) {
  *out = nullptr;
  unsigned long err = Refusal(tag, entries);
  if (err != 0) return err;
  File* file = nullptr;
  err = File::Open(path, File::kCreateTruncate, &file);
  if (err != 0) return err;
  return Write(file, true, tag, std::move(entries), out);
}

unsigned long IndexFile::CreateIn(File* file, const TagDefinition& tag,
                                  std::vector<IndexEntry> entries, IndexFile** out) {
  *out = nullptr;
  unsigned long err = Refusal(tag, entries);
  if (err == 0) err = file->Truncate(0);
  if (err != 0) return err;
  return Write(file, false, tag, std::move(entries), out);
}

unsigned long IndexFile::Write(File* file, bool owns_file, const TagDefinition& tag,
                               std::vector<IndexEntry> entries, IndexFile** out) {
  std::unique_ptr<Rep> rep(new Rep);
  rep->file = file;
  rep->owns_file = owns_file;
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
  if (!EncodeIndexHeader(bag, head.data())) return kInvalidData;

  IndexNode bag_leaf;
  bag_leaf.attributes = kNodeLeaf | kNodeRoot;
  bag_leaf.keys = TagNameKey(tag.name, kTagNameLength);
  bag_leaf.records.push_back(kTagHeader);
  if (!EncodeNode(bag_leaf, FormFor(kTagNameLength, false), &head[kBagRoot])) {
    return kInvalidData;
  }

  IndexHeader th;
  th.root = kTagRoot;
  th.key_length = tag.key_length;
  th.options = kIndexCompact | kIndexCompound;
  if (!tag.filter.empty()) th.options |= kIndexHasFor;
  th.key_expression = tag.key;
  th.for_expression = tag.filter;
  if (!EncodeIndexHeader(th, &head[kTagHeader])) return kInvalidData;

  unsigned long err = file->Write(0, head.data(), head.size());
  if (err != 0) return err;
  rep->pager.reset(new IndexPager(file, kTagRoot + kIndexPageSize));
  rep->tree.reset(new IndexTree(rep->pager.get(), kTagRoot,
                                FormFor(tag.key_length, tag.numeric)));
  rep->tree->InitEmptyRoot();
  rep->tree->set_write_through(false);
  for (const IndexEntry& e : entries) {
    err = rep->tree->Insert(e.key.data(), e.record);
    if (err != 0) return err;
  }
  err = rep->tree->Flush();
  if (err != 0) return err;
  rep->tree->set_write_through(true);
  *out = new IndexFile(rep.release());
  return 0;
}

unsigned long IndexFile::Open(const char* path, const char* tag_name,
                              bool writable, IndexFile** out,
                              IndexLayout* layout) {
  *out = nullptr;
  if (layout != nullptr) *layout = IndexLayout();
  File* file = nullptr;
  unsigned long err =
      File::Open(path, writable ? File::kReadWrite : File::kReadOnly, &file);
  if (err != 0) return err;
  return Read(file, true, tag_name, writable, out, layout);
}

unsigned long IndexFile::Attach(File* file, const char* tag_name, IndexFile** out,
                                IndexLayout* layout) {
  return Read(file, false, tag_name, true, out, layout);
}

unsigned long IndexFile::Read(File* file, bool owns_file, const char* tag_name, bool writable,
                              IndexFile** out, IndexLayout* layout) {
  *out = nullptr;
  IndexLayout unused;
  if (layout == nullptr) layout = &unused;
  *layout = IndexLayout();
  std::unique_ptr<Rep> rep(new Rep);
  rep->file = file;
  rep->owns_file = owns_file;
  rep->writable = writable;
  uint64_t size = 0;
  unsigned long err = file->Size(&size);
  if (err != 0) return err;
  rep->pager.reset(new IndexPager(file, size));
  IndexPager* pager = rep->pager.get();

  std::vector<uint8_t> header(kIndexHeaderSize);
  if (size < kIndexHeaderSize) return kInvalidData;
  err = pager->ReadExact(0, header.data(), header.size());
  if (err != 0) return err;
  IndexHeader bag;
  if (!DecodeIndexHeader(header.data(), &bag)) return kInvalidData;
  if (bag.key_length != kTagNameLength) return kInvalidData;

  // The directory: tag names with the offsets of their headers.
  std::vector<IndexEntry> tags;
  {
    IndexTree bag_tree(pager, bag.root, FormFor(bag.key_length, false));
    err = bag_tree.Walk(&tags, true);
    if (err != 0) return err;
  }
  layout->tag_count = tags.size();
  for (const IndexEntry& t : tags) {
    std::string name = t.key;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    layout->tag_names.push_back(name);
  }
  const IndexEntry* chosen = nullptr;
  std::string wanted =
      tag_name && *tag_name ? TagNameKey(tag_name, bag.key_length) : "";
  for (const IndexEntry& t : tags) {
    if (!pager->ValidHeaderOffset(t.record) || t.record < kIndexHeaderSize) {
      return kInvalidData;
    }
    if (wanted.empty()) {
      // No name: the first tag created, which has the lowest header.
      if (chosen == nullptr || t.record < chosen->record) chosen = &t;
    } else if (t.key == wanted && chosen == nullptr) {
      chosen = &t;
    }
  }
  if (chosen == nullptr) return kInvalidData;

  err = pager->ReadExact(chosen->record, header.data(), header.size());
  if (err != 0) return err;
  IndexHeader th;
  if (!DecodeIndexHeader(header.data(), &th)) return kInvalidData;
  TagDefinition& def = rep->tag;
  def.name = chosen->key;
  def.name.erase(def.name.find_last_not_of(' ') + 1);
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
  err = rep->tree->Walk(nullptr, false);
  if (err != 0) return err;
  *out = new IndexFile(rep.release());
  return 0;
}

unsigned long IndexFile::Insert(const IndexEntry& entry) {
  if (!rep_->writable) return kAccessDenied;
  if (entry.key.size() != rep_->tag.key_length) return kInvalidParameter;
  return rep_->tree->Insert(entry.key.data(), entry.record);
}

unsigned long IndexFile::ReadAll(std::vector<IndexEntry>* out) const {
  out->clear();
  unsigned long err = rep_->tree->Walk(out, true);
  if (err != 0) out->clear();
  return err;
}

unsigned long IndexFile::ForEach(const EntryVisitor& visit) const {
  return rep_->tree->ForEach(&visit, true);
}

bool IndexFile::Contains(const IndexEntry& entry) const {
  if (entry.key.size() != rep_->tag.key_length) return false;
  return rep_->tree->Find(entry.key.data(), entry.record);
}

unsigned long IndexFile::BumpChangeCounter() {
  if (!rep_->writable) return kAccessDenied;
  uint8_t counter[4];
  size_t got = 0;
  unsigned long err = rep_->file->Read(8, counter, sizeof counter, &got);
  if (err != 0) return err;
  if (got != sizeof counter) return kInvalidData;
  uint32_t value = (static_cast<uint32_t>(counter[0]) << 24) |
                   (static_cast<uint32_t>(counter[1]) << 16) |
                   (static_cast<uint32_t>(counter[2]) << 8) | counter[3];
  ++value;
  for (int i = 0; i < 4; ++i) counter[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  return rep_->file->Update(8, counter, sizeof counter);
}

unsigned long IndexFile::Sync() { return rep_->file->Sync(); }

}  // namespace orvanel
