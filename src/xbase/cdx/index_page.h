// One 512-byte node of a compact index tree, decoded and encoded.
//
// Every node starts with a 12-byte header (attributes, key count, left and
// right sibling). A leaf then carries its own bit widths and packs its
// entries from the front (record number, duplicate count and trailing count
// in one little-endian integer of a few bytes) and the keys' remaining
// bytes from the back: each key stores only what differs from the previous
// key and is not pad. An interior node holds whole keys, each followed by
// the record number and the child's page offset, both big-endian.
//
// Decoding treats the page as hostile: every count, width and length is
// checked against the page before it is used, and a page that is not a
// sound node is refused. A decoded node holds its keys back to back, which
// is also how the tree edits them.

#ifndef ORVANEL_XBASE_CDX_INDEX_PAGE_H_
#define ORVANEL_XBASE_CDX_INDEX_PAGE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "xbase/coding.h"

namespace orvanel {

constexpr size_t kIndexPageSize = 512;
constexpr uint32_t kNoPage = 0xFFFFFFFFu;
constexpr uint16_t kMaxKeyLength = 240;

// Node attributes: bit 1 marks the root, bit 2 a leaf.
constexpr uint16_t kNodeRoot = 1;
constexpr uint16_t kNodeLeaf = 2;

constexpr size_t kNodeHeaderSize = 12;
constexpr size_t kLeafHeaderSize = 24;
constexpr size_t kLeafSpace = kIndexPageSize - kLeafHeaderSize;  // 488

// How keys of one tag are stored: their fixed length and the byte that pads
// them on the right (00 for numeric keys, 20 for character keys), which the
// leaves leave out.
struct KeyForm {
  uint16_t key_length = 8;
  uint8_t pad = 0;
};

// The per-leaf layout of a packed entry.
struct LeafWidths {
  uint8_t rec_bits = 16;
  uint8_t dup_bits = 4;
  uint8_t trail_bits = 4;
  uint8_t key_bytes = 3;
};

// The narrowest widths for a leaf whose largest record number is
// `max_record`: duplicate and trailing counts get the bits the key length
// needs, the record number what is left of three bytes, widened a byte at a
// time until the record number fits.
LeafWidths ChooseLeafWidths(uint16_t key_length, uint32_t max_record);

// Entries an interior node can hold at most.
size_t InteriorCapacity(uint16_t key_length);

struct IndexNode {
  uint16_t attributes = kNodeLeaf | kNodeRoot;
  uint32_t left = kNoPage;
  uint32_t right = kNoPage;
  std::string keys;                // size() keys of key_length bytes each
  std::vector<uint32_t> records;   // record number of each key
  std::vector<uint32_t> children;  // interior nodes: child page of each key

  bool is_leaf() const { return (attributes & kNodeLeaf) != 0; }
  bool is_root() const { return (attributes & kNodeRoot) != 0; }
  size_t size() const { return records.size(); }
};

// The i-th key of a node whose keys are kl bytes long.
inline const char* KeyAt(const IndexNode& n, size_t i, size_t kl) { return n.keys.data() + i * kl; }

// Orders (key, record) pairs: key bytes unsigned, then record number.
inline int CompareEntry(const char* a, uint32_t ra, const char* b, uint32_t rb, size_t key_length) {
  if (key_length == 8) {
    // Numeric keys, compared at every level of every descent: as two
    // big-endian words rather than through a library call.
    uint64_t x = LoadBe64(a), y = LoadBe64(b);
    if (x != y) return x < y ? -1 : 1;
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
  }
  int c = std::memcmp(a, b, key_length);
  if (c != 0) return c;
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

// Decodes `page`. False when it is not a sound node for `form`: unknown
// attributes, a count that does not fit, widths that do not add up, key
// bytes outside the page or overlapping the entries, or a free-space field
// that disagrees with the layout. Key order is not checked here.
bool DecodeNode(const uint8_t* page, const KeyForm& form, IndexNode* node);

// Bytes that entries [begin, end) of a leaf take in a leaf's 488-byte body
// when they start a leaf of their own (the first one then has no duplicate
// count), with the widths their records need.
size_t LeafBytes(const IndexNode& node, size_t begin, size_t end, const KeyForm& form);

// Whether the entries [begin, end) fit one node: a leaf's 488 bytes, or an
// interior node's `interior_limit` entries.
bool NodeFits(const IndexNode& node, size_t begin, size_t end, const KeyForm& form,
              size_t interior_limit);

// Bytes [begin, end) of a page.
struct PageSpan {
  uint16_t begin;
  uint16_t end;
};

// Appends (key, record) after the last entry of an encoded leaf page, in
// the page's own widths. False, with the page untouched, when it does not
// fit them or the space left; `prev` is the page's last key (null when it
// has none). When `changed` is not null it receives the three spans of the
// page that the append rewrote (header, packed entry, key bytes), so that
// the file's copy of the page can take just those. *no_room, when asked
// for, says that the entry fits the page's widths but not its free space.
bool AppendToLeafPage(uint8_t* page, const KeyForm& form, const char* prev, const char* key,
                      uint32_t record, PageSpan* changed = nullptr, bool* no_room = nullptr);

// Writes the node into a 512-byte page. The caller has made sure it fits
// (NodeFits); false otherwise, with the page unspecified.
bool EncodeNode(const IndexNode& node, const KeyForm& form, uint8_t* page);

}  // namespace orvanel

#endif  // ORVANEL_XBASE_CDX_INDEX_PAGE_H_
