// Runs the orvanel command as an operator would, from its built program,
// and captures what it says.

#ifndef ORVANEL_TESTS_CLI_ORVANEL_RUN_H_
#define ORVANEL_TESTS_CLI_ORVANEL_RUN_H_

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace orvanel_test {

struct Outcome {
  int status = -1;  // the exit status; -1 when the program did not start
  std::string out;  // standard output, line ends as "\n"
  std::string err;  // standard error, likewise
};

// Runs the built orvanel program with `args` in the tests' directory.
// Standard input is the file `input`, or empty when `input` is "".
Outcome RunOrvanel(const std::vector<std::string>& args, const std::string& input = "");

// Passes when the run failed as the command fails: with exit `status` (1
// for a failure, 2 for a usage error), nothing on standard output, and
// `message` among what it said on standard error.
::testing::AssertionResult FailsWith(const Outcome& run, int status, const std::string& message);

// A command line refused as a usage error, and what the refusal says.
struct UsageCase {
  std::vector<std::string> args;
  std::string message;
};

void PrintTo(const UsageCase& c, std::ostream* os);

// Instantiated with the usage errors of each part of the command line.
class UsageError : public ::testing::TestWithParam<UsageCase> {};

// The last non-empty line of a text.
std::string LastLine(const std::string& text);

// The examples directory of the source tree.
std::string ExamplesDir();

// The sample description examples/catalog.json with the text `from`
// replaced by `to` (a failure of the test when `from` is not there).
std::string ExampleWith(const std::string& from, const std::string& to);

// Creates the catalog of description `json` in `db` (replacing one there),
// the description written into `scratch` first; a failure of the test when
// create fails.
void CreateFrom(const std::string& json, const std::string& db, const std::string& scratch);

// The same for a description that holds errors (create --no-check): a
// catalog as another program may have made it, for the commands that judge
// one.
void CreateAsIs(const std::string& json, const std::string& db, const std::string& scratch);

// Every file of a directory, by name, with its bytes: reading commands must
// leave it as it was.
std::map<std::string, std::string> Snapshot(const std::string& dir);

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_CLI_ORVANEL_RUN_H_
