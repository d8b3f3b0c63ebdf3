#include "xbase/cdx/index_header.h"

#include <cstring>

#include "xbase/cdx/index_page.h"

namespace orvanel {

namespace {

constexpr size_t kPoolOffset = 512;
constexpr size_t kPoolSize = 512;
constexpr size_t kCollationOffset = 494;
constexpr size_t kCollationSize = 8;

// Text starting at pool position `start` up to its zero; false when no zero
// ends it inside the pool.
bool PoolText(const uint8_t* pool, size_t start, std::string* text) {
  if (start >= kPoolSize) return false;
  const void* end = std::memchr(pool + start, 0, kPoolSize - start);
  if (end == nullptr) return false;
  size_t n = static_cast<size_t>(static_cast<const uint8_t*>(end) - (pool + start));
  text->assign(reinterpret_cast<const char*>(pool + start), n);
  return true;
}

}  // namespace

bool MachineCollation(const std::string& collation) {
  if (collation.empty()) return true;
  static const char kMachine[] = "MACHINE";
  if (collation.size() != sizeof(kMachine) - 1) return false;
  for (size_t i = 0; i < collation.size(); ++i) {
    char c = collation[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kMachine[i]) return false;
  }
  return true;
}

bool EncodeIndexHeader(const IndexHeader& header, uint8_t* out) {
  const std::string& key = header.key_expression;
  const std::string& filter = header.for_expression;
  if (key.size() > kMaxExpressionLength || filter.size() > kMaxExpressionLength ||
      key.find('\0') != std::string::npos || filter.find('\0') != std::string::npos ||
      header.collation.size() > kCollationSize) {
    return false;
  }
  std::memset(out, 0, kIndexHeaderSize);
  StoreLe32(out + 0, header.root);
  StoreLe32(out + 4, header.free_list);
  StoreLe32(out + 8, 0);  // change counter
  StoreLe16(out + 12, header.key_length);
  out[14] = header.options;
  out[15] = header.signature;
  std::memcpy(out + kCollationOffset, header.collation.data(), header.collation.size());
  StoreLe16(out + 502, header.order);
  // The filter's start is a position in the pool: right after the key
  // text's zero.
  StoreLe16(out + 504, static_cast<uint32_t>(key.size() + 1));
  StoreLe16(out + 506, static_cast<uint32_t>(filter.size() + 1));
  StoreLe16(out + 508, 0);
  StoreLe16(out + 510, static_cast<uint32_t>(key.size() + 1));
  uint8_t* pool = out + kPoolOffset;
  std::memcpy(pool, key.data(), key.size());
  std::memcpy(pool + key.size() + 1, filter.data(), filter.size());
  return true;
}

bool DecodeIndexHeader(const uint8_t* in, IndexHeader* header) {
  IndexHeader h;
  h.root = LoadLe32(in + 0);
  h.free_list = LoadLe32(in + 4);
  h.key_length = static_cast<uint16_t>(LoadLe16(in + 12));
  h.options = in[14];
  h.signature = in[15];
  h.order = static_cast<uint16_t>(LoadLe16(in + 502));
  // Writers pad the name with zeros or blanks.
  const char* name = reinterpret_cast<const char*>(in + kCollationOffset);
  size_t n = kCollationSize;
  while (n > 0 && (name[n - 1] == '\0' || name[n - 1] == ' ')) --n;
  h.collation.assign(name, n);
  if (h.key_length < 1 || h.key_length > kMaxKeyLength) return false;
  if ((h.options & (kIndexCompact | kIndexCompound)) != (kIndexCompact | kIndexCompound)) {
    return false;
  }
  const uint8_t* pool = in + kPoolOffset;
  // Engines read the key text from pool position 0 whatever 508 says.
  if (!PoolText(pool, 0, &h.key_expression)) return false;
  if (h.options & kIndexHasFor) {
    size_t start = LoadLe16(in + 504);
    size_t length = LoadLe16(in + 506);
    // Some writers leave the start 0; their filter then follows the key.
    if (start == 0 && length > 1) start = h.key_expression.size() + 1;
    if (start != 0 && !PoolText(pool, start, &h.for_expression)) return false;
  }
  *header = h;
  return true;
}

}  // namespace orvanel
