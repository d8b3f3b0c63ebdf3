// File::Update on both platforms: stores where the platform's half maps
// the bytes (File::MappedAt), writes elsewhere.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/file.h"

namespace orvanel {

unsigned long File::Update(uint64_t offset, const void* buf, size_t n) {
  const uint8_t* piece = static_cast<const uint8_t*>(buf);
  return UpdatePieces(offset, &piece, n, 1);
}

unsigned long File::UpdatePieces(uint64_t offset, const uint8_t* const* pieces, size_t piece,
                                 size_t count) {
  if (piece == 0 || count == 0) return 0;
  if (char* to = MappedAt(offset, piece * count)) {
    for (size_t k = 0; k < count; ++k) std::memcpy(to + k * piece, pieces[k], piece);
    return 0;
  }
  if (count == 1) return Write(offset, pieces[0], piece);
  std::vector<uint8_t> joined(piece * count);
  for (size_t k = 0; k < count; ++k) std::memcpy(&joined[k * piece], pieces[k], piece);
  return Write(offset, joined.data(), joined.size());
}

namespace {

// A patch is a few bytes (a count, an entry, a key): copied in at most two
// overlapping words, without a library call for a length not known here.
inline void CopySmall(char* to, const uint8_t* from, size_t n) {
  if (n >= 8 && n <= 16) {
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n > 0 && n < 4) {
    to[0] = static_cast<char>(from[0]);
    to[n / 2] = static_cast<char>(from[n / 2]);
    to[n - 1] = static_cast<char>(from[n - 1]);
  } else if (n > 16) {
    std::memcpy(to, from, n);
  }
}

}  // namespace

bool File::StorePatches(const FilePatch* patches, size_t count) {
  if (count == 0) return true;
  uint64_t begin = patches[0].offset, end = patches[0].offset + patches[0].n;
  for (size_t k = 1; k < count; ++k) {
    begin = std::min(begin, patches[k].offset);
    end = std::max(end, patches[k].offset + patches[k].n);
  }
  char* to = MappedAt(begin, static_cast<size_t>(end - begin));
  if (to == nullptr) return false;
  for (size_t k = 0; k < count; ++k) {
    CopySmall(to + (patches[k].offset - begin), patches[k].bytes, patches[k].n);
  }
  return true;
}

}  // namespace orvanel
