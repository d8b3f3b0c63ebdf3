// Arbitrary bytes as a compound index file: open it for reading and for
// writing, read every key, look some up and add a few. Nothing may crash,
// hang or allocate beyond the input's size.
//
//   build/fuzz/bin/index_fuzz fuzz/corpus/index

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/store_files.h"
#include "xbase/cdx/index_file.h"

namespace {

const std::string& ScratchPath() {
  static const std::string path = [] {
    std::random_device seed;
    return (std::filesystem::temp_directory_path() /
            ("orvanel-index-fuzz-" + std::to_string(seed()) + ".cdx"))
        .string();
  }();
  return path;
}

bool WriteScratch(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(ScratchPath().c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

void Exercise(bool writable) {
  orvanel_test::IndexAt index;
  if (!orvanel_test::OpenIndexAt(ScratchPath(), "", writable, &index).ok()) return;
  std::vector<orvanel::IndexEntry> all;
  (void)index->ReadAll(&all);
  const uint16_t length = index->tag().key_length;
  std::vector<orvanel::IndexEntry> probes = {
      {std::string(length, ' '), 1},
      {std::string(length, '\0'), 0},
  };
  if (length == 8) probes.push_back({orvanel::NumericKey(3), 3});
  if (!all.empty()) probes.push_back(all[all.size() / 2]);
  for (const orvanel::IndexEntry& probe : probes) index->Contains(probe);
  if (writable) {
    for (const orvanel::IndexEntry& probe : probes) (void)index->Insert(probe);
    // Ascending keys past the end split the rightmost leaf, which moves
    // pages at the right edge of the tree.
    for (uint32_t i = 0; i < 160; ++i) {
      std::string key(length, '\xFF');
      key[length - 1] = static_cast<char>(i);
      if (length >= 2) key[length - 2] = static_cast<char>(i >> 8);
      (void)index->Insert({key, i + 1});
    }
    (void)index->ReadAll(&all);
  }
  index.reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteScratch(data, size)) return 0;
  Exercise(false);
  if (!WriteScratch(data, size)) return 0;
  Exercise(true);
  return 0;
}
