// The ZIP container as our tools write and read it: the signatures, the fixed
// parts of the three records we use (local header, central directory header,
// end of central directory), and little-endian field access.
//
// We use only the classic 32-bit form. Archives that need the 64-bit
// extension are refused, never half-read: every size and offset must fit in
// 32 bits, and the sentinels that announce the extension are treated as
// errors.

#ifndef ORVANEL_TOOLS_ZIP_ZIP_FORMAT_H_
#define ORVANEL_TOOLS_ZIP_ZIP_FORMAT_H_

#include <cstddef>
#include <cstdint>

#include "fsbase/coding.h"

namespace orvanel::zip {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndRecordSignature = 0x06054b50;

constexpr size_t kLocalHeaderSize = 30;    // without name and extra field
constexpr size_t kCentralHeaderSize = 46;  // without name, extra, comment
constexpr size_t kEndRecordSize = 22;      // without the archive comment
constexpr size_t kMaxCommentSize = 0xFFFF;

// Field positions inside the records that tools patch or read directly.
constexpr size_t kCentralLocalOffsetField = 42;
constexpr size_t kEndDirectoryOffsetField = 16;

constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;  // sizes follow the data
constexpr uint16_t kFlagUtf8Name = 0x0800;

// "Version needed to extract": 1.0 for stored entries, 2.0 for deflate.
constexpr uint16_t kVersionStored = 10;
constexpr uint16_t kVersionDeflated = 20;

// The largest size or offset the classic form can carry; 0xFFFFFFFF itself
// means "see the 64-bit extension". 0xFFFF entries likewise.
constexpr uint64_t kMaxClassicValue = 0xFFFFFFFEu;
constexpr size_t kMaxEntries = 0xFFFE;

// What an entry's local header and its central record both say of its
// data, and the central record's internal attributes: the reader's Entry
// and the writer's record of an entry keep these alike. Trivial, as the
// reader's entries are: whoever makes one sets every field.
struct EntryFields {
  uint16_t version_needed;
  uint16_t flags;
  uint16_t method;
  uint32_t crc32;
  uint32_t compressed_size;
  uint32_t uncompressed_size;
  uint16_t internal_attributes;
};

}  // namespace orvanel::zip

#endif  // ORVANEL_TOOLS_ZIP_ZIP_FORMAT_H_
