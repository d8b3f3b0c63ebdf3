// Where the tests find the built tools: in the directory they run in, under
// the names the packaging code runs them by.

#ifndef ORVANEL_TESTS_TOOLS_TOOL_PATHS_H_
#define ORVANEL_TESTS_TOOLS_TOOL_PATHS_H_

#include <string>

namespace orvanel_test {

std::string PkzipPath();
std::string Zip2exePath();
std::string ExtractorPath();  // the bare extractor, without an archive

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_TOOLS_TOOL_PATHS_H_
