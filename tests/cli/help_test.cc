// The command line itself: help for every command, the version, and usage
// errors, which go to stderr with exit status 2 and print no result.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

// Runs the program with help, version and faulty arguments, and checks the exit status and what
// reaches each stream. Parameterised tests take one command or one faulty command line per case,
// while the plain tests loop over lists of their own. A new command has to be added by hand both
// to the instantiated list and to the loop in the general help test, since neither is derived from
// the program.
class CommandHelp : public ::testing::TestWithParam<const char*> {};

TEST_P(CommandHelp, PrintsUsageOnStdoutAndSucceeds) {
  std::string command = GetParam();
  Outcome run = RunOrvanel({command, "--help"});
  EXPECT_EQ(0, run.status);
  // Position 0 means the output starts with the usage line, not merely contains it. The space
  // after the command keeps a longer name from matching.
  EXPECT_EQ(0u, run.out.find("Usage: orvanel " + command + " ")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("Exit status:")) << run.out;
  EXPECT_EQ("", run.err);
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, CommandHelp,
                         ::testing::Values("demo", "create", "dump", "diff", "package", "unpack",
                                           "encode", "decode"));

TEST(Help, GeneralHelpListsEveryCommand) {
  Outcome run = RunOrvanel({"--help"});
  EXPECT_EQ(0, run.status);
  for (const char* command :
       {"demo", "create", "dump", "diff", "package", "unpack", "encode", "decode"}) {
    // The two spaces before and one after look for the name as an indented entry, so a mention
    // inside a sentence does not count.
    EXPECT_NE(std::string::npos, run.out.find(std::string("  ") + command + " ")) << command;
  }
  EXPECT_EQ("", run.err);
}

// What encode --help says of its texts is what the README says.
TEST(Help, EncodeSaysWhatTheReadmeSays) {
  // Folds each run of spaces and newlines into one space and drops leading ones, so texts wrapped
  // at different columns compare equal: "a\n  b" becomes "a b". Tabs are kept. The sentence
  // searched for must itself be single-spaced.
  auto words = [](const std::string& text) {
    std::string out;
    for (char c : text) {
      bool space = c == ' ' || c == '\n';
      if (!space) out += c;
      if (space && !out.empty() && out.back() != ' ') out += ' ';
    }
    return out;
  };
  const std::string said =
      "afresh on every run; its generator is seeded from the time in whole seconds, "
      "so two runs in the same second (even of different programs using the library) give the "
      "same text, and runs in different seconds differ.";
  EXPECT_NE(std::string::npos, words(RunOrvanel({"encode", "--help"}).out).find(said));
  EXPECT_NE(std::string::npos, words(ReadFile(ExamplesDir() + "/../README.md")).find(said));
}

// Every byte of a message that would not print is \xNN, whichever
// command says it.
TEST(Messages, ShowEveryUnprintableByteAsHex) {
  // The bytes from \x1b to J are the terminal sequence that clears the screen, so a message
  // echoing the name raw would act on the user's terminal.
  const std::string name = "bad\x01\x1b[2Jname";
  // The name goes in as a missing path for each command, and in the last row as the command
  // itself, so every row ends with status 2.
  const std::vector<std::vector<std::string>> lines = {
      {"dump", name},
      {"check", name},
      {"repair", name},
      {"diff", name, name},
      {"unpack", name},
      {"create", "--db", "x", name},
      {"package", "--server", "1", "--db", name, "--catalog", "c"},
      {name}};
  for (const std::vector<std::string>& args : lines) {
    SCOPED_TRACE(args[0]);
    Outcome run = RunOrvanel(args);
    EXPECT_EQ(2, run.status);
    // The doubled backslashes search for the escaped text as printed. The [2J stays as it is
    // because those characters are printable.
    EXPECT_NE(std::string::npos, run.err.find("bad\\x01\\x1b[2Jname")) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find('\x01')) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find('\x1b')) << run.err;
  }
}

TEST(Help, VersionIsTheLibraryVersion) {
  for (const char* option : {"--version", "-V"}) {
    Outcome run = RunOrvanel({option});
    EXPECT_EQ(0, run.status);
    // Compares the whole output, so a change of version must be made here too.
    EXPECT_EQ("orvanel 1.0.0\n", run.out);
  }
}

// Each row pairs arguments with text expected in the error. A trailing \n, as after --server-c,
// pins that no suggestion follows. 0x10000 is 65536, one above the largest server number accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageError,
    ::testing::Values(
        UsageCase{{}, "Usage: orvanel COMMAND"},
        UsageCase{{"frobnicate"}, "unknown command \"frobnicate\"\nTry"},
        UsageCase{{"--Version"}, "unknown command \"--Version\"; did you mean --version?"},
        UsageCase{{"chek", "x"}, "unknown command \"chek\"; did you mean check?"},
        UsageCase{{"dump", "--jsn", "a"}, "unknown option --jsn; did you mean --json?"},
        UsageCase{{"dump", "-json", "a"}, "unknown option -json; did you mean --json?"},
        UsageCase{{"diff", "--server-c", "1", "a", "b"}, "unknown option --server-c\n"},
        UsageCase{{"create", "--db", "d"}, "the argument FILE|- is missing"},
        UsageCase{{"diff", "a"}, "the argument B is missing"},
        UsageCase{{"dump"}, "the argument DIR is missing"},
        UsageCase{{"dump", "a", "b"}, "unexpected argument b"},
        UsageCase{{"dump", "--bogus", "a"}, "unknown option --bogus"},
        UsageCase{{"dump", "--json=yes", "a"}, "--json takes no value"},
        UsageCase{{"create", "--db"}, "--db needs a value"},
        UsageCase{{"create", "x.json"}, "--db is required"},
        UsageCase{{"create", "--db", "d", "--db", "e", "x.json"}, "--db given twice"},
        UsageCase{{"create", "--server", "0x10000", "--db", "d", "x.json"},
                  "--server: 0x10000 is out of range (0 to 65535)"},
        UsageCase{{"package", "--server", "12a", "--db", "d", "--catalog", "c", "--work", "w"},
                  "--server: \"12a\" is not a number"},
        UsageCase{{"package", "--server", "1", "--db", "d", "--work", "w"},
                  "--catalog is required"},
        UsageCase{{"encode", "1", "--free", "2"}, "--free: 2 is out of range"},
        UsageCase{{"demo", "a", "b"}, "unexpected argument b"}));

}  // namespace
}  // namespace orvanel_test
