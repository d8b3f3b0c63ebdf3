// The 1024-byte header that starts every compact index in a compound index
// file: the tag directory's at offset 0 and each tag's. The first 512 bytes
// hold the root page, the key length, the option bits and where the two
// expressions lie; the second 512 bytes are the pool holding the key
// expression text and, right after its terminating zero, the filter (FOR)
// expression text.

#ifndef ORVANEL_XBASE_CDX_INDEX_HEADER_H_
#define ORVANEL_XBASE_CDX_INDEX_HEADER_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvanel {

constexpr size_t kIndexHeaderSize = 1024;

// Option bits (header offset 14).
constexpr uint8_t kIndexUnique = 0x01;
constexpr uint8_t kIndexHasFor = 0x08;
constexpr uint8_t kIndexCompact = 0x20;
constexpr uint8_t kIndexCompound = 0x40;
constexpr uint8_t kIndexStructural = 0x80;  // the tag directory's header

// Longest expression text the pool takes, without its terminator.
constexpr size_t kMaxExpressionLength = 255;

struct IndexHeader {
  uint32_t root = 0;
  uint32_t free_list = 0;  // only meaningful in the directory's header
  uint16_t key_length = 0;
  uint8_t options = kIndexCompact | kIndexCompound;
  uint8_t signature = 1;
  uint16_t order = 0;  // 1: descending traversal; keys are stored ascending
  // The collation the keys were built under (bytes 494-501), without its
  // padding; empty or "MACHINE" for plain byte order. Under any other the
  // keys hold collation weights, not the bytes of the field.
  std::string collation;
  std::string key_expression;
  std::string for_expression;  // empty: no filter
};

// Whether a collation name read from a header means plain byte order.
bool MachineCollation(const std::string& collation);

// Writes the header and its pool. Other writers keep private data in the
// reserved bytes; we write zeros there, and the collation name when one is
// given. False when the expressions do not fit the pool or the collation
// name its eight bytes.
bool EncodeIndexHeader(const IndexHeader& header, uint8_t* out);

// Reads a header. False when it is not the header of a compact compound
// index: key length outside 1..240, the compact or compound bit clear, a
// key text without its terminator in the pool. A filter is taken only when
// its bit is set and its text is there and not empty.
bool DecodeIndexHeader(const uint8_t* in, IndexHeader* header);

}  // namespace orvanel

#endif  // ORVANEL_XBASE_CDX_INDEX_HEADER_H_
