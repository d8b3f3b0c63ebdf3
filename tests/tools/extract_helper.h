// Running the extractor on an archive held in memory, as the self-extracting
// program runs it on the archive behind its own code.

#ifndef ORVANEL_TESTS_TOOLS_EXTRACT_HELPER_H_
#define ORVANEL_TESTS_TOOLS_EXTRACT_HELPER_H_

#include <string>
#include <vector>

namespace orvanel_test {

struct ExtractOutcome {
  bool ok;
  std::string message;  // what the extractor said when it refused or failed
};

// Extracts the archive `bytes` below the directory `target`.
ExtractOutcome Extract(const std::string& bytes, const std::string& target);

// The first 64 names, in order, that this process's writers try for a new
// file that is to become `for_name` (".orvanel-new-PID-N~for_name"): a test
// plants something at them to make every one a clash.
std::vector<std::string> FirstFreshNames(const std::string& for_name);

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_TOOLS_EXTRACT_HELPER_H_
