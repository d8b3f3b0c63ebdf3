// The data path list text of a service row comes from a table that may
// have arrived by broadcast: any bytes must parse without harm, and what is
// parsed must survive being written and read again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "catalog/data_path_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read as the store delivers it: a NUL-terminated text.
  const std::string text(reinterpret_cast<const char*>(data), size);
  unsigned short ids[orvanel::kDataPathListEntries];
  orvanel::ParseDataPathList(text.c_str(), ids);

  // Written back, the list reads as itself up to its first 0.
  char buffer[orvanel::kDataPathListTextSize];
  const int length = orvanel::DataPathListText(ids, buffer);
  const std::string written = buffer;
  if (written.size() != static_cast<size_t>(length)) std::abort();
  unsigned short again[orvanel::kDataPathListEntries];
  orvanel::ParseDataPathList(written.c_str(), again);
  bool ended = false;
  for (int i = 0; i < orvanel::kDataPathListEntries; ++i) {
    ended = ended || ids[i] == 0;
    if (again[i] != (ended ? 0 : ids[i])) std::abort();
  }
  // Ten five-digit numbers and their commas: always within the field.
  if (written.size() > 60) std::abort();
  return 0;
}
