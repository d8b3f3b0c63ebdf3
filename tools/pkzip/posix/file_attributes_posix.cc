/*
 * Records a file's Unix mode, links followed, in the high 16 bits of its external attributes.
 */
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "pkzip/file_attributes.h"

namespace orvanel::pkzip {

void DescribeAttributes(const std::string& path, zip::FileEntry* e) {
  std::error_code ec;
  const auto perms = std::filesystem::status(std::filesystem::u8path(path), ec).permissions();
  // On failure the permissions are perms::unknown, which would mask to 07777.
  const uint32_t mode = 0100000u | (ec ? 0644u : (static_cast<uint32_t>(perms) & 07777u));
  e->version_made_by = (3 << 8) | 30;  // Unix attributes, format 3.0
  e->external_attributes = mode << 16;
}

}  // namespace orvanel::pkzip
