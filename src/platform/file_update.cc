// File::Update on both platforms: stores where the platform's half maps
// the bytes (File::MappedAt), writes elsewhere.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/file.h"
#include "platform/small_copy.h"

namespace orvanel {

Status File::Update(uint64_t offset, const void* buf, size_t n) {
  const uint8_t* piece = static_cast<const uint8_t*>(buf);
  return UpdatePieces(offset, &piece, n, 1);
}

Status File::UpdatePieces(uint64_t offset, const uint8_t* const* pieces, size_t piece,
                          size_t count) {
  // Leaves before the mapping or the file is touched, and keeps `joined` below from being indexed
  // while empty.
  if (piece == 0 || count == 0) return Status();
  // The mapping is asked for the whole run at once, so the pieces are either all stored or all
  // written, never split between the two ways.
  if (char* to = MappedAt(offset, piece * count)) {
    for (size_t k = 0; k < count; ++k) std::memcpy(to + k * piece, pieces[k], piece);
    return Status();
  }
  if (count == 1) return Write(offset, pieces[0], piece);
  // Joining costs a copy but makes one Write of the run: 3 pieces of 512 bytes become a single
  // write of 1536.
  std::vector<uint8_t> joined(piece * count);
  for (size_t k = 0; k < count; ++k) std::memcpy(&joined[k * piece], pieces[k], piece);
  return Write(offset, joined.data(), joined.size());
}

bool File::StorePatches(const FilePatch* patches, size_t count) {
  if (count == 0) return true;
  // Finds the smallest span that holds all patches, which may come in any order: 4 bytes at 100
  // and 2 at 40 give begin 40 and end 104, so 64 bytes must be mapped, the gap included.
  uint64_t begin = patches[0].offset, end = patches[0].offset + patches[0].n;
  for (size_t k = 1; k < count; ++k) {
    begin = std::min(begin, patches[k].offset);
    end = std::max(end, patches[k].offset + patches[k].n);
  }
  // Asked once, before the first store, so that a refusal leaves the file untouched; a second call
  // could also invalidate the place already given.
  char* to = MappedAt(begin, static_cast<size_t>(end - begin));
  if (to == nullptr) return false;
  // Patches are stored in array order, so where two overlap the later one stands.
  for (size_t k = 0; k < count; ++k) {
    CopyFewBytes(to + (patches[k].offset - begin), patches[k].bytes, patches[k].n);
  }
  return true;
}

}  // namespace orvanel
