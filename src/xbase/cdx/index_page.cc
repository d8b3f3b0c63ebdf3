/*
 * Translates tree nodes between the 512-byte page image and an IndexNode whose keys are expanded
 * to full length. DecodeNode reads the attributes and siblings, then hands the body to the leaf or
 * interior decoder; EncodeNode does the reverse in one function. ChooseLeafWidths is shared by
 * LeafBytes and EncodeNode, so the size computed for a range agrees with what encoding it takes.
 * Nothing is kept between calls, and key order is left to the caller.
 */
#include "xbase/cdx/index_page.h"

#include <algorithm>

#include "xbase/cdx/leaf_tail.h"

namespace orvanel {

namespace {

// Bits needed to write n as a binary number (8 -> 4, 10 -> 4, 240 -> 8).
uint8_t BitLength(uint32_t n) {
  uint8_t bits = 0;
  while (n != 0) {
    ++bits;
    n >>= 1;
  }
  return bits;
}

// Shifting a 64-bit value by 64 is undefined, hence the separate case for full width.
uint64_t Mask(uint8_t bits) { return bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

uint32_t MaxRecord(const IndexNode& node, size_t begin, size_t end) {
  uint32_t max = 0;
  for (size_t i = begin; i < end; ++i) max = std::max(max, node.records[i]);
  return max;
}

// Unpacks entries front to back while `pos` moves down from the page end, one key's stored bytes
// at a time. On false, `node` may be partly filled and must not be used.
bool DecodeLeaf(const uint8_t* page, size_t count, const KeyForm& form, IndexNode* node) {
  const size_t kl = form.key_length;
  uint32_t free_space = LoadLe16(page + 12);
  uint32_t rec_mask = LoadLe32(page + 14);
  uint8_t dup_mask = page[18];
  uint8_t trail_mask = page[19];
  uint8_t rec_bits = page[20];
  uint8_t dup_bits = page[21];
  uint8_t trail_bits = page[22];
  uint8_t key_bytes = page[23];

  if (key_bytes < 1 || key_bytes > 8) return false;
  if (rec_bits < 1 || rec_bits > 32 || dup_bits > 8 || trail_bits > 8) {
    return false;
  }
  // The sum may be smaller than the entry: spare high bits are tolerated and ignored.
  if (0u + rec_bits + dup_bits + trail_bits > 8u * key_bytes) return false;
  if (rec_mask != Mask(rec_bits) || dup_mask != Mask(dup_bits) || trail_mask != Mask(trail_bits)) {
    return false;
  }
  // Checked before the resizes: it caps count at 488, so a damaged count cannot cause a large
  // allocation.
  if (count * key_bytes > kLeafSpace) return false;

  const size_t entries_end = kLeafHeaderSize + count * key_bytes;
  node->keys.resize(count * kl);
  node->records.resize(count);
  node->children.clear();
  size_t pos = kIndexPageSize;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = page + kLeafHeaderSize + i * key_bytes;
    uint64_t v = 0;
    for (size_t b = key_bytes; b-- > 0;) v = (v << 8) | e[b];
    uint32_t record = static_cast<uint32_t>(v & rec_mask);
    size_t dup = static_cast<size_t>((v >> rec_bits) & dup_mask);
    size_t trail = static_cast<size_t>((v >> (rec_bits + dup_bits)) & trail_mask);
    if (i == 0) dup = 0;  // nothing to share with before the first key
    // The order matters: once dup <= kl is known, kl - dup cannot wrap around.
    if (dup > kl || trail > kl - dup) return false;
    size_t fresh = kl - dup - trail;
    // Compared as a sum because pos - fresh is unsigned and would wrap; this also keeps key bytes
    // clear of the packed entries.
    if (pos < entries_end + fresh) return false;
    pos -= fresh;
    char* key = &node->keys[i * kl];
    // The previous key is already expanded in node->keys, so its leading bytes can be copied
    // whatever it shared itself.
    if (dup > 0) std::memcpy(key, key - kl, dup);
    std::memcpy(key + dup, page + pos, fresh);
    std::memset(key + dup + fresh, form.pad, trail);
    node->records[i] = record;
  }
  return free_space == pos - entries_end;
}

bool DecodeInterior(const uint8_t* page, size_t count, const KeyForm& form, IndexNode* node) {
  const size_t kl = form.key_length;
  // An interior node must have a child to descend to, so zero entries are refused here, while an
  // empty leaf is accepted.
  if (count == 0 || count > InteriorCapacity(form.key_length)) return false;
  node->keys.resize(count * kl);
  node->records.resize(count);
  node->children.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = page + kNodeHeaderSize + i * (kl + 8);
    std::memcpy(&node->keys[i * kl], e, kl);
    node->records[i] = LoadBe32(e + kl);
    node->children[i] = LoadBe32(e + kl + 4);
  }
  return true;
}

}  // namespace

// For key length 8 the counts take 4 bits each, leaving 16 for the record in 3 bytes; a largest
// record of 70000 exceeds 65535, so the entry grows to 4 bytes with 24 record bits.
LeafWidths ChooseLeafWidths(uint16_t key_length, uint32_t max_record) {
  LeafWidths w;
  uint8_t b = BitLength(key_length);
  w.dup_bits = b;
  w.trail_bits = b;
  w.key_bytes = 3;
  unsigned rec_bits = 24u - 2u * b;
  while (rec_bits < 32 && max_record > Mask(static_cast<uint8_t>(rec_bits))) {
    ++w.key_bytes;
    rec_bits += 8;
  }
  if (rec_bits > 32) {
    // Short keys on huge tables: the record mask field has 32 bits, so the
    // spare bits go to the counts instead.
    unsigned spare = rec_bits - 32;
    // With key length 20 and a record above 30 bits, the widths go 14, 22, 30, 38; the 6 spare
    // bits raise both counts from 5 to 8, and 32 + 8 + 8 fills the 6 bytes exactly.
    rec_bits = 32;
    w.dup_bits = static_cast<uint8_t>(w.dup_bits + spare / 2);
    w.trail_bits = static_cast<uint8_t>(w.trail_bits + (spare - spare / 2));
  }
  w.rec_bits = static_cast<uint8_t>(rec_bits);
  return w;
}

// Each entry takes the key plus 8 bytes: 31 entries fit for key length 8, but only 2 for the
// maximum of 240.
size_t InteriorCapacity(uint16_t key_length) {
  return (kIndexPageSize - kNodeHeaderSize) / (key_length + 8u);
}

bool DecodeNode(const uint8_t* page, const KeyForm& form, IndexNode* node) {
  if (form.key_length < 1 || form.key_length > kMaxKeyLength) return false;
  uint32_t attributes = LoadLe16(page);
  if (attributes > (kNodeLeaf | kNodeRoot)) return false;
  node->attributes = static_cast<uint16_t>(attributes);
  node->left = LoadLe32(page + 4);
  node->right = LoadLe32(page + 8);
  size_t count = LoadLe16(page + 2);
  return node->is_leaf() ? DecodeLeaf(page, count, form, node)
                         : DecodeInterior(page, count, form, node);
}

// The widths come from the largest record in this range alone, so part of a node can need narrower
// entries than the whole. Totals for adjacent ranges therefore do not simply add up.
size_t LeafBytes(const IndexNode& node, size_t begin, size_t end, const KeyForm& form) {
  if (begin >= end) return 0;
  const size_t kl = form.key_length;
  LeafWidths w = ChooseLeafWidths(form.key_length, MaxRecord(node, begin, end));
  size_t total = 0;
  for (size_t i = begin; i < end; ++i) {
    const char* key = &node.keys[i * kl];
    size_t trail = TrailCount(key, kl, form.pad);
    size_t dup = i == begin ? 0 : DupCount(key - kl, key, kl, trail);
    total += w.key_bytes + (kl - dup - trail);
  }
  return total;
}

bool NodeFits(const IndexNode& node, size_t begin, size_t end, const KeyForm& form,
              size_t interior_limit) {
  if (node.is_leaf()) return LeafBytes(node, begin, end, form) <= kLeafSpace;
  // A caller's limit can lower the page's capacity but never raise it.
  return end - begin <= interior_limit && end - begin <= InteriorCapacity(form.key_length);
}

// Works on the encoded page without decoding it; the existing widths stay, whereas EncodeNode
// chooses them afresh.
bool AppendToLeafPage(uint8_t* page, const KeyForm& form, const char* prev, const char* key,
                      uint32_t record, PageSpan* changed, bool* no_room) {
  LeafTail tail = LeafTail::Read(page);
  return tail.Append(form, prev, key, record, changed, no_room);
}

bool EncodeNode(const IndexNode& node, const KeyForm& form, uint8_t* page) {
  const size_t kl = form.key_length;
  const size_t count = node.size();
  // Clears the gap between entries and key bytes too, so no old buffer contents remain in the
  // page.
  std::memset(page, 0, kIndexPageSize);
  StoreLe16(page, node.attributes);
  StoreLe16(page + 2, static_cast<uint32_t>(count));
  StoreLe32(page + 4, node.left);
  StoreLe32(page + 8, node.right);

  if (!node.is_leaf()) {
    if (count > InteriorCapacity(form.key_length)) return false;
    for (size_t i = 0; i < count; ++i) {
      uint8_t* e = page + kNodeHeaderSize + i * (kl + 8);
      std::memcpy(e, &node.keys[i * kl], kl);
      StoreBe32(e + kl, node.records[i]);
      StoreBe32(e + kl + 4, node.children[i]);
    }
    return true;
  }

  LeafWidths w = ChooseLeafWidths(form.key_length, MaxRecord(node, 0, count));
  if (count * w.key_bytes > kLeafSpace) return false;
  const size_t entries_end = kLeafHeaderSize + count * w.key_bytes;
  size_t pos = kIndexPageSize;
  for (size_t i = 0; i < count; ++i) {
    const char* key = &node.keys[i * kl];
    size_t trail = TrailCount(key, kl, form.pad);
    size_t dup = i == 0 ? 0 : DupCount(key - kl, key, kl, trail);
    size_t fresh = kl - dup - trail;
    if (pos < entries_end + fresh) return false;
    pos -= fresh;
    std::memcpy(page + pos, key + dup, fresh);
    // For widths 16, 4, 4, record 5 with dup 2 and trail 3 gives 0x320005, stored as 05 00 32. The
    // counts are widened first because the shifts can reach past 32 bits.
    uint64_t v = node.records[i] | (static_cast<uint64_t>(dup) << w.rec_bits) |
                 (static_cast<uint64_t>(trail) << (w.rec_bits + w.dup_bits));
    uint8_t* e = page + kLeafHeaderSize + i * w.key_bytes;
    for (size_t b = 0; b < w.key_bytes; ++b) e[b] = static_cast<uint8_t>(v >> (8 * b));
  }
  // DecodeLeaf recomputes this gap and refuses the page if it differs; an empty leaf stores 488.
  StoreLe16(page + 12, static_cast<uint32_t>(pos - entries_end));
  StoreLe32(page + 14, static_cast<uint32_t>(Mask(w.rec_bits)));
  page[18] = static_cast<uint8_t>(Mask(w.dup_bits));
  page[19] = static_cast<uint8_t>(Mask(w.trail_bits));
  page[20] = w.rec_bits;
  page[21] = w.dup_bits;
  page[22] = w.trail_bits;
  page[23] = w.key_bytes;
  return true;
}

}  // namespace orvanel
