// A FoxPro compact compound index (".cdx") holding one tag: the tag
// directory at offset 0, the tag's header and its B+-tree of 512-byte
// interior and leaf pages in the compact format.
//
// The table store keeps one IndexFile per open table. Appending a key
// updates the affected pages in place (O(log n) per key, never the whole
// file rewritten); pages are cached so that an append normally costs one
// page write. Opening is defensive: the file may come from a broadcast, and
// a damaged or hostile index gives a failure result, never a crash, a hang
// on a cyclic page chain, or an allocation the file size does not justify.

#ifndef ORVANEL_XBASE_CDX_INDEX_FILE_H_
#define ORVANEL_XBASE_CDX_INDEX_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/status.h"

namespace orvanel {

class IndexPager;

// What a tag indexes. The key expression is a field name; its type decides
// the key: a numeric field gives the 8-byte transformed double, a character
// field its text blank padded to the field width.
struct TagDefinition {
  std::string name;         // as given; stored upper case, cut to 10 characters
  std::string key;          // key expression text, stored verbatim
  std::string filter;       // FOR expression text, empty for none
  bool numeric = true;      // numeric key (pad 00) or character key (pad 20)
  uint16_t key_length = 8;  // 8 for numeric keys, the field width for C keys
};

struct IndexEntry {
  std::string key;      // exactly key_length bytes
  uint32_t record = 0;  // 1-based record number in the data file
};

// What IndexFile::Open learned of a file, as far as it got: the facts that
// tell whether the table store can keep the file up to date. Filled in
// before the tag's tree is checked, so that a caller learns them also for
// a file whose tree turns out damaged.
struct IndexLayout {
  size_t tag_count = 0;                // tags the directory lists; 0 when unread
  std::vector<std::string> tag_names;  // theirs, in the directory's order
  bool tag_read = false;               // the chosen tag's header decoded into `tag`
  TagDefinition tag;
  // The tag's keys are in plain byte order, not the weights of another
  // collation.
  bool machine_order = true;
  bool unique = false;  // the tag keeps one row per key
};

// Called for each entry of a walk; returning false ends the walk.
using EntryVisitor = std::function<bool(const IndexEntry&)>;

// Key forms.
std::string NumericKey(double value);
std::string CharacterKey(const char* text, size_t length, uint16_t key_length);
// NumericKey into out[0, 8), for a reader that forms a key per row and
// would rather not allocate one.
void WriteNumericKey(double value, char* out);

class IndexFile {
 public:
  // Writes a new index holding `tag` and the given entries, which need not
  // be sorted, in a file its writer holds open (File::OpenExclusive),
  // which is emptied first; the IndexFile uses it and leaves it open.
  // Success, else a system error code (or 13, kInvalidData, for a refused
  // definition; 87 for a key of the wrong length), the file untouched when
  // the definition or a key is refused.
  static Status CreateIn(File* file, const TagDefinition& tag, std::vector<IndexEntry> entries,
                         std::unique_ptr<IndexFile>* out);

  // Opens an existing index for reading only and reads its tag definition.
  // The tag named `tag_name` is looked up (case-insensitively, on its first
  // 10 characters); an empty name takes the first tag. Success; 13 when
  // the file is not a sound compact compound index. *layout, when given,
  // receives what was learned of the file whatever the result.
  static Status Open(const char* path, const char* tag_name, std::unique_ptr<IndexFile>* out,
                     IndexLayout* layout = nullptr);

  // Open for writing in a file its writer holds open: the headers are read
  // afresh from it; the IndexFile uses it and leaves it open.
  static Status Attach(File* file, const char* tag_name, std::unique_ptr<IndexFile>* out,
                       IndexLayout* layout = nullptr);

  ~IndexFile();
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  const TagDefinition& tag() const;

  // The file does not record whether keys are numeric or character (that
  // follows from the key expression's field), and the pad byte the leaves
  // leave out depends on it. Open assumes numeric for 8-byte keys and
  // character keys otherwise; the table store, which knows the field,
  // corrects it here before it reads or adds keys.
  void SetKeyType(bool numeric);

  // Adds one key. Changed pages are written through to the file before it
  // returns (in the operating system's hands, not forced to the device);
  // appending keys in ascending order costs one write call per key. An
  // entry already there is left alone. 5 on an index opened for reading,
  // 87 for a key of the wrong length, 13 when the tree turns out damaged.
  Status Insert(const IndexEntry& entry);
  // The same for the key_size bytes at `key`.
  Status Insert(const char* key, size_t key_size, uint32_t record);

  // Every entry in key order (key, then record number), read defensively
  // from the file. 13 for a damaged tree: out of range or cyclic pointers,
  // keys out of order, counts that do not fit their page.
  Status ReadAll(std::vector<IndexEntry>* out) const;

  // The same checked walk without collecting: each entry in key order is
  // handed to `visit` (the reference is valid only during the call), so a
  // check of the whole index costs memory for a few pages, not for the
  // index. The visitor must not change this index. A visitor returning
  // false ends the walk early, with success and the rest unchecked; 13 for a
  // damaged tree, which may come after some entries were visited.
  Status ForEach(const EntryVisitor& visit) const;

  // Descends the tree for `key` and reports whether (key, record) is there.
  bool Contains(const IndexEntry& entry) const;

  // Adds 1 to the change counter (big-endian, bytes 8-11 of the file's
  // first header), by which engines that cached pages of the index learn
  // that it changed under them.
  Status BumpChangeCounter();

  // Forces the file to the device.
  Status Sync();

 private:
  struct Rep;
  explicit IndexFile(std::unique_ptr<Rep> rep);
  static Status Write(File* file, const TagDefinition& tag, std::vector<IndexEntry> entries,
                      std::unique_ptr<IndexFile>* out);
  static Status Read(File* file, const char* tag_name, bool writable,
                     std::unique_ptr<IndexFile>* out, IndexLayout* layout);
  // The directory's tag named `tag_name` (the first for ""): its name as
  // stored and where its header is. Fills in the layout's tag count and
  // names.
  static Status FindTag(IndexPager* pager, const char* tag_name, IndexLayout* layout,
                        std::string* name, uint32_t* tag_header);
  std::unique_ptr<Rep> rep_;
};

}  // namespace orvanel

#endif  // ORVANEL_XBASE_CDX_INDEX_FILE_H_
