// Appending entries to the end of an encoded leaf page, in the page's own
// widths. The header's widths and where the entries and the key bytes end
// are read from the page once (LeafTail::Read), so that a run of appends
// to one page, as keys arriving in order make, reads them only once; the
// page's own count and free space are kept up to date at every append.
//
// Inline: a committed row appends one key, and the call would cost more
// than the append's arithmetic.

#ifndef ORVANEL_XBASE_CDX_LEAF_TAIL_H_
#define ORVANEL_XBASE_CDX_LEAF_TAIL_H_

#include <cassert>
#include <cstddef>
#include <cstdint>

#include "platform/small_copy.h"
#include "xbase/cdx/index_page.h"

namespace orvanel {

// Pad bytes at the end of a key: the trailing count of its entry.
inline size_t TrailCount(const char* key, size_t key_length, uint8_t pad) {
#if defined(__GNUC__)
  if (key_length == 8) {
    // Numeric keys, once for every entry packed: the pad bytes at the end
    // are the zero bytes at the low end of the key, as a big-endian word,
    // once the pad is taken out.
    uint64_t rest = LoadBe64(key) ^ (0x0101010101010101ull * pad);
    return rest == 0 ? 8 : static_cast<size_t>(__builtin_ctzll(rest)) / 8;
  }
#endif
  size_t n = 0;
  while (n < key_length && static_cast<uint8_t>(key[key_length - 1 - n]) == pad) ++n;
  return n;
}

// Leading bytes shared with the previous key, never reaching into the
// current key's pad run. They may reach into the previous key's pad run:
// readers expand that key fully before they copy from it, and this is what
// other writers store, so our leaves come out the same as theirs.
inline size_t DupCount(const char* prev, const char* key, size_t key_length, size_t trail) {
  size_t limit = key_length - trail;
#if defined(__GNUC__)
  if (key_length == 8) {
    uint64_t differ = LoadBe64(prev) ^ LoadBe64(key);
    size_t same = differ == 0 ? 8 : static_cast<size_t>(__builtin_clzll(differ)) / 8;
    return same < limit ? same : limit;
  }
#endif
  size_t n = 0;
  while (n < limit && prev[n] == key[n]) ++n;
  return n;
}

struct LeafTail {
  uint8_t* page = nullptr;
  size_t count = 0;        // entries
  size_t entries_end = 0;  // where the packed entries end
  size_t data_start = 0;   // where the key bytes begin; the free space between
  size_t fresh = 0;        // key bytes the last append added, at data_start
  uint32_t rec_mask = 0;
  uint8_t rec_bits = 0;
  uint8_t trail_shift = 0;  // of the trailing count in a packed entry
  uint8_t dup_max = 0;
  uint8_t trail_max = 0;
  size_t key_bytes = 0;  // bytes of one packed entry

  // The tail of `page`, an encoded leaf.
  static LeafTail Read(uint8_t* page) {
    LeafTail t;
    t.page = page;
    t.count = LoadLe16(page + 2);
    t.rec_mask = LoadLe32(page + 14);
    t.dup_max = page[18];
    t.trail_max = page[19];
    t.rec_bits = page[20];
    t.trail_shift = static_cast<uint8_t>(page[20] + page[21]);
    t.key_bytes = page[23];
    t.entries_end = kLeafHeaderSize + t.count * t.key_bytes;
    t.data_start = t.entries_end + LoadLe16(page + 12);
    // A valid leaf page (one decoded, or packed here) has its entries and
    // its key bytes inside the page with the free space between.
    assert(t.key_bytes >= 1 && t.key_bytes <= 8);
    assert(t.entries_end <= t.data_start && t.data_start <= kIndexPageSize);
    return t;
  }

  // Appends (key, record) after the last entry, whose key is `prev` (null
  // when there is none). False, with the page untouched, when it does not
  // fit the widths or the space left; *no_room, when asked for, then says
  // that it fits the widths but not the space. The new packed entry ends at
  // entries_end, the new key bytes start at data_start. When `changed` is
  // not null it receives the three spans of the page rewritten: the
  // header's count to free space (with the links between), the packed
  // entry and the key bytes.
  bool Append(const KeyForm& form, const char* prev, const char* key, uint32_t record,
              PageSpan* changed, bool* no_room = nullptr) {
    const size_t kl = form.key_length;
    if (record > rec_mask || count >= 0xFFFF) return false;
    const size_t trail = TrailCount(key, kl, form.pad);
    const size_t dup = count == 0 || prev == nullptr ? 0 : DupCount(prev, key, kl, trail);
    if (dup > dup_max || trail > trail_max) return false;
    const size_t n = kl - dup - trail;
    if (entries_end + key_bytes + n > data_start) {
      if (no_room != nullptr) *no_room = true;
      return false;
    }
    uint8_t* e = page + entries_end;
    entries_end += key_bytes;
    data_start -= n;
    fresh = n;
    CopyFewBytes(page + data_start, key + dup, n);
    const uint64_t v = record | (static_cast<uint64_t>(dup) << rec_bits) |
                       (static_cast<uint64_t>(trail) << trail_shift);
    if (key_bytes == 3) {  // every leaf of a table up to 65 535 rows, short keys
      StoreLe16(e, static_cast<uint32_t>(v));
      e[2] = static_cast<uint8_t>(v >> 16);
    } else {
      for (size_t b = 0; b < key_bytes; ++b) e[b] = static_cast<uint8_t>(v >> (8 * b));
    }
    ++count;
    assert(entries_end <= data_start);
    StoreLe16(page + 2, static_cast<uint32_t>(count));
    StoreLe16(page + 12, static_cast<uint32_t>(data_start - entries_end));
    if (changed != nullptr) {
      changed[0] = {2, 14};
      changed[1] = {static_cast<uint16_t>(entries_end - key_bytes),
                    static_cast<uint16_t>(entries_end)};
      changed[2] = {static_cast<uint16_t>(data_start), static_cast<uint16_t>(data_start + n)};
    }
    return true;
  }
};

}  // namespace orvanel

#endif  // ORVANEL_XBASE_CDX_LEAF_TAIL_H_
