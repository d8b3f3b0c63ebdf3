// Running a built program as a child process, the way the packaging code and
// receivers run the tools: in a given directory, with its output captured.

#ifndef ORVANEL_TESTS_TOOLS_PROCESS_HELPER_H_
#define ORVANEL_TESTS_TOOLS_PROCESS_HELPER_H_

#include <string>
#include <vector>

namespace orvanel_test {

struct ProcessResult {
  int exit_code = -1;  // -1: could not be started, or did not exit normally
  std::string out;
  std::string err;
};

// Runs program (an absolute path) with args in directory cwd and waits for
// it.
ProcessResult RunProgram(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::string& cwd);

// The built tools, in the directory the tests run in.
std::string PkzipPath();
std::string Zip2exePath();
std::string ExtractorPath();  // the bare extractor, without an archive

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_TOOLS_PROCESS_HELPER_H_
