#include "support/test_support.h"
#include "tool_paths.h"

namespace orvanel_test {

std::string PkzipPath() { return BinDir() + "/pkzip.exe"; }
std::string Zip2exePath() { return BinDir() + "/zip2exe.exe"; }
std::string ExtractorPath() { return BinDir() + (OnWindows() ? "/sfxstub.exe" : "/sfxstub"); }

}  // namespace orvanel_test
