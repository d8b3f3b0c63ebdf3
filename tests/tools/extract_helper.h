// Running the extractor on an archive held in memory, as the self-extracting
// program runs it on the archive behind its own code.

#ifndef ORVANEL_TESTS_TOOLS_EXTRACT_HELPER_H_
#define ORVANEL_TESTS_TOOLS_EXTRACT_HELPER_H_

#include <string>

namespace orvanel_test {

struct ExtractOutcome {
  bool ok;
  std::string message;  // what the extractor said when it refused or failed
};

// Extracts the archive `bytes` below the directory `target`.
ExtractOutcome Extract(const std::string& bytes, const std::string& target);

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_TOOLS_EXTRACT_HELPER_H_
