#include "orvanel_run.h"

#include "support/child_process.h"
#include "support/test_support.h"

namespace orvanel_test {

namespace {

std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

std::string OrvanelProgram() {
  if (!OnWindows()) return BinDir() + "/orvanel";
  std::string program = BinDir() + "/orvanel.exe";
  for (char& c : program) {
    if (c == '/') c = '\\';
  }
  return program;
}

}  // namespace

Outcome RunOrvanel(const std::vector<std::string>& args, const std::string& input) {
  const ProcessResult run = RunProgram(OrvanelProgram(), args, "", input);
  Outcome outcome;
  outcome.status = run.exit_code;
  outcome.out = WithoutCarriageReturns(run.out);
  outcome.err = WithoutCarriageReturns(run.err);
  return outcome;
}

std::string LastLine(const std::string& text) {
  size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

std::string ExamplesDir() { return FixturesDir() + "/../../examples"; }

}  // namespace orvanel_test
