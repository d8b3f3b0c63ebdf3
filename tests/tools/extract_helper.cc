/*
 * Lets a test extract an archive in one call, and foretell the temporary names that writers in
 * this same process will try.
 */
#include "extract_helper.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "fsbase/message.h"
#include "sfx/extract.h"
#include "zip/byte_source.h"

namespace orvanel_test {

ExtractOutcome Extract(const std::string& bytes, const std::string& target) {
  orvanel::zip::ByteSource source(bytes.data(), bytes.size());
  orvanel::fsbase::Message error;
  const bool ok = orvanel::sfx::ExtractArchive(&source, target.c_str(), &error);
  // The text is copied into the result because error ends with this call.
  return {ok, error.c_str()};
}

std::vector<std::string> FirstFreshNames(const std::string& for_name) {
#ifdef _WIN32
  const int pid = _getpid();
#else
  const int pid = getpid();
#endif
  std::vector<std::string> names;
  // The numbers run from 0 to 63.
  for (int i = 0; i < 64; ++i) {
    names.push_back(".orvanel-new-" + std::to_string(pid) + "-" + std::to_string(i) + "~" +
                    for_name);
  }
  return names;
}

}  // namespace orvanel_test
