// The package program reads an archive that arrived over a broadcast: any
// bytes must end in a clean extraction or a clean refusal with a message,
// and nothing may ever be written outside the target directory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "fsbase/message.h"
#include "sfx/extract.h"
#include "zip/byte_source.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Below the current directory, as the fuzz runner expects: a fence
  // directory that must hold only the target when extraction is done.
  static const fs::path fence = fs::current_path() / "sfx_fence";
  static const fs::path target = fence / "target";
  std::error_code ec;
  fs::remove_all(fence, ec);
  fs::create_directories(target);

  orvanel::zip::ByteSource source(data, size);
  orvanel::fsbase::Message error;
  const bool ok = orvanel::sfx::ExtractArchive(&source, target.string().c_str(), &error);
  if (!ok && error.empty()) std::abort();  // a refusal always says why

  for (const fs::directory_entry& e : fs::directory_iterator(fence)) {
    if (e.path().filename() != "target") std::abort();  // escaped the target
  }
  // A refused archive leaves the target as it found it: empty.
  if (!ok && !fs::is_empty(target)) std::abort();
  return 0;
}
