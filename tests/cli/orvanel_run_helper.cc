/*
 * Runs the built program as a child process and reduces each run to an Outcome with carriage
 * returns removed, so one expected text fits both systems. The catalog makers write their
 * description to a file and go through the same runner, as does the shared usage-error test, which
 * hands its Outcome to the failure matcher. No state is kept between calls; what persists is the
 * files left in the directories the caller names.
 */
#include "orvanel_run.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace orvanel_test {

namespace {

std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Drops each '\r', even one that no '\n' follows.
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

::testing::AssertionResult FailsWith(const Outcome& run, int status, const std::string& message) {
  if (run.status == status && run.out.empty() && run.err.find(message) != std::string::npos) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected exit status " << status << ", no output and \"" << message
         << "\" on stderr; got exit status " << run.status << ", output \"" << run.out
         << "\", stderr \"" << run.err << "\"";
}

void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << "orvanel";
  for (const std::string& arg : c.args) *os << " " << arg;
}

// The one body for the whole suite: an instantiation supplies only its cases.
TEST_P(UsageError, ExitsTwoWithTheReasonOnStderr) {
  EXPECT_TRUE(FailsWith(RunOrvanel(GetParam().args), 2, GetParam().message));
}

std::string LastLine(const std::string& text) {
  // For "a\nb\n\n", end is 2 and the newline before it is at 1, so one character from 2 is
  // returned: "b".
  size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

std::string ExamplesDir() { return FixturesDir() + "/../../examples"; }

std::string ExampleWith(const std::string& from, const std::string& to) {
  std::string text = ReadFile(ExamplesDir() + "/catalog.json");
  size_t at = text.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "the sample description holds no " << from;
    return text;
  }
  // Only the first occurrence changes.
  return text.replace(at, from.size(), to);
}

void CreateFrom(const std::string& json, const std::string& db, const std::string& scratch) {
  WriteFile(scratch + "/input.json", json);
  Outcome run = RunOrvanel({"create", "--force", "--db", db, scratch + "/input.json"});
  // A fatal assertion returns from this function only, so the caller's test runs on unless it
  // checks for failure itself.
  ASSERT_EQ(0, run.status) << run.err;
}

void CreateAsIs(const std::string& json, const std::string& db, const std::string& scratch) {
  WriteFile(scratch + "/input.json", json);
  Outcome run =
      RunOrvanel({"create", "--force", "--no-check", "--db", db, scratch + "/input.json"});
  ASSERT_EQ(0, run.status) << run.err;
}

std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  // Keyed by name, so two snapshots compare equal whatever order the listing came in.
  for (const std::string& name : ListDir(dir)) files[name] = ReadFile(dir + "/" + name);
  return files;
}

}  // namespace orvanel_test
