#include "extract_helper.h"

#include "sfx/extract.h"
#include "zipfmt/byte_source.h"
#include "zipfmt/message.h"

namespace orvanel_test {

ExtractOutcome Extract(const std::string& bytes, const std::string& target) {
  orvanel::zip::ByteSource source(bytes.data(), bytes.size());
  orvanel::zip::Message error;
  const bool ok = orvanel::sfx::ExtractArchive(&source, target.c_str(), &error);
  return {ok, error.c_str()};
}

}  // namespace orvanel_test
