#include "fsbase/catalog_files.h"

#include "orvanel/writer_signals.h"

namespace orvanel::fsbase {

namespace {

// Every bound below follows from one fact of the tables' locking: a
// writer's append lock is the byte 0x7FFFFFFE of each file, and the lock of
// record r the byte 0x7FFFFFFE - r of the data file, all of them past any
// byte the file holds. doc/package-bounds.md has the reasoning.
constexpr uint64_t kLockByte = orvanel_maintenance::kDataFileSignals[1].offset;
static_assert(kLockByte == orvanel_maintenance::kIndexFileSignals[0].offset,
              "the index update byte is the append byte");

// A data file's header: 32 bytes, 32 per field, the terminator, and the
// 263 bytes some engines keep after it.
constexpr uint64_t MaxHeader(uint64_t fields) { return 32 + 32 * fields + 1 + 263; }

// As many records as leave one lock byte each between the data and the
// append byte. The record count field (32 bits) holds more than that.
constexpr uint64_t MaxRecords(uint64_t fields, uint64_t record_length) {
  return (kLockByte - MaxHeader(fields) - 1) / (record_length + 1);
}

// The header, the records, the end mark. A shorter header leaves room for
// more records, but each takes a byte more than it gives back: the longest
// header makes the largest file.
constexpr uint64_t DataFileBound(uint64_t fields, uint64_t record_length) {
  return MaxHeader(fields) + MaxRecords(fields, record_length) * record_length + 1;
}

// An index of one tag on a five-digit number: pages of 512 bytes, a fixed
// few for its headers and the tag's directory, and leaves that each hold
// at least 17 keys (a full leaf holds 34 of at most 14 bytes; a split
// leaves both halves half full); the branches above them take no more
// pages than the leaves. No larger than its own lock byte allows.
constexpr uint64_t IndexFileBound(uint64_t records) {
  const uint64_t leaves = (records + 16) / 17;
  const uint64_t bytes = 512 * (8 + 2 * leaves);
  return bytes < kLockByte ? bytes : kLockByte;
}

// Field counts and record lengths (the deletion flag, then the widths) of
// the catalog's layout: category ID, ParentID, Name, SvcID, InfoFile;
// service ID, DataChan, Address, Type, DataPathID; broadcaster ID,
// Acronym; data path ID, BroadID, Datalink.
constexpr uint64_t kCategoryLength = 1 + 5 + 5 + 30 + 5 + 254;
constexpr uint64_t kServiceLength = 1 + 5 + 5 + 30 + 5 + 254;
constexpr uint64_t kBroadcasterLength = 1 + 5 + 30;
constexpr uint64_t kDataPathLength = 1 + 5 + 5 + 5;

const CatalogFile kFiles[kCatalogFileCount] = {
    {"CAT_", ".dbf", "the category table's data file", DataFileBound(5, kCategoryLength)},
    {"CAT_", ".cdx", "the category table's index", IndexFileBound(MaxRecords(5, kCategoryLength))},
    {"SVC_", ".dbf", "the service table's data file", DataFileBound(5, kServiceLength)},
    {"SVC_", ".cdx", "the service table's index", IndexFileBound(MaxRecords(5, kServiceLength))},
    {"BRDC", ".dbf", "the broadcaster table's data file", DataFileBound(2, kBroadcasterLength)},
    {"BRDC", ".cdx", "the broadcaster table's index",
     IndexFileBound(MaxRecords(2, kBroadcasterLength))},
    {"DPAT", ".dbf", "the data path table's data file", DataFileBound(3, kDataPathLength)},
    {"DPAT", ".cdx", "the data path table's index", IndexFileBound(MaxRecords(3, kDataPathLength))},
};

// The extractor in front of the archive: far more than ours takes on
// either system.
constexpr uint64_t kMaxProgramBytes = 16u << 20;
// Per entry: a local header (30 bytes and the 12-byte name), a data
// descriptor (16), a central header (46 and the name again); then the end
// record with the longest comment.
constexpr uint64_t kEntryOverhead = 30 + 12 + 16 + 46 + 12;
constexpr uint64_t kEndOverhead = 22 + 0xFFFF;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (Lower(c) >= 'a' && Lower(c) <= 'f'); }

bool SameFolded(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

}  // namespace

TableFileKind TableFileKindOf(const char* name, size_t n) {
  if (n < 4 || name[n - 4] != '.') return TableFileKind::kNone;
  if (SameFolded(name + n - 4, ".dbf", 4)) return TableFileKind::kData;
  if (SameFolded(name + n - 4, ".cdx", 4)) return TableFileKind::kIndex;
  return TableFileKind::kNone;
}

const CatalogFile& CatalogFileAt(size_t i) { return kFiles[i]; }

int CatalogFileIndex(const char* name, size_t size, char sid[5]) {
  // Prefix (4), server (4), extension (4).
  if (size != 12) return -1;
  for (size_t i = 4; i < 8; ++i) {
    if (!IsHexDigit(name[i])) return -1;
  }
  const TableFileKind kind = TableFileKindOf(name, size);
  if (kind == TableFileKind::kNone) return -1;
  for (size_t i = 0; i < kCatalogFileCount; ++i) {
    if (SameFolded(name, kFiles[i].prefix, 4) && TableFileKindOf(kFiles[i].extension, 4) == kind) {
      for (size_t d = 0; d < 4; ++d) sid[d] = Lower(name[4 + d]);
      sid[4] = '\0';
      return static_cast<int>(i);
    }
  }
  return -1;
}

uint64_t MaxCompressedBytes(uint64_t size) {
  // zlib's own bound for its output, stored blocks included.
  return size + (size >> 12) + (size >> 14) + (size >> 25) + 13;
}

uint64_t MaxCatalogBytes() {
  uint64_t total = 0;
  for (const CatalogFile& f : kFiles) total += f.max_size;
  return total;
}

uint64_t MaxPackageBytes() {
  uint64_t total = kMaxProgramBytes + kEndOverhead;
  for (const CatalogFile& f : kFiles) total += MaxCompressedBytes(f.max_size) + kEntryOverhead;
  return total;
}

}  // namespace orvanel::fsbase
