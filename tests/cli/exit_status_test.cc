// One exit status rule over every command: 2 for bad usage and for a path
// the command must read that is missing or not a directory; 1 for a
// catalog missing, unsound, in use or refused; diff keeps diff(1)'s rule
// (0 equal, 1 different, 2 trouble); 0 otherwise.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

// Runs the command line program over a table of argument lists and compares its exit status with
// the one written beside each. The single test builds a directory of fixtures, then walks the
// table in order, turning arguments that start with @ into paths below that directory. Nothing is
// reset between rows, so a row that writes can change what later rows find. The reason in a row
// only labels failures; it is not compared with the program's output.
struct StatusCase {
  std::vector<std::string> args;  // "@name": name in the fixture's directory
  int status;
  std::string why;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StatusCase. Without it a failing row would be traced as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
  for (const std::string& arg : c.args) *os << arg << " ";
  *os << "-> " << c.status << " (" << c.why << ")";
}

// Package and unpack rows mostly get output names of their own, such as o1 or u4, so that what one
// leaves cannot change another's status. The create rows can share @new because each of them is
// expected to fail; one that succeeds needs a different name.
const StatusCase kCases[] = {
    StatusCase{{"demo", "@file"}, 2, "a directory given that is a file"},
    StatusCase{{"demo", "--bogus"}, 2, "usage"},
    StatusCase{{"create", "--db", "@new", "@absent.json"}, 2, "input missing"},
    StatusCase{{"create", "--db", "@new", "@empty"}, 2, "input is a directory"},
    StatusCase{{"create", "--db", "@file", "@cat.json"}, 2, "target is a file"},
    StatusCase{{"create", "--db", "@file/db", "@cat.json"}, 2, "a part of the target is a file"},
    StatusCase{{"create", "--db", "@new", "@dangling.json"}, 2, "a description with errors"},
    StatusCase{{"create", "--db", "@new", "@bad.json"}, 2, "bad input"},
    StatusCase{{"create", "--db", "@cat/db", "@cat.json"}, 1, "refused: a catalog is there"},
    StatusCase{{"dump", "@absent"}, 2, "missing"},
    StatusCase{{"dump", "@file"}, 2, "not a directory"},
    StatusCase{{"dump", "@empty"}, 1, "no catalog"},
    StatusCase{{"dump", "@damaged"}, 1, "unsound"},
    StatusCase{{"dump", "@cat/db"}, 0, "sound"},
    StatusCase{{"check", "@absent"}, 2, "missing"},
    StatusCase{{"check", "--json", "@file"}, 2, "not a directory"},
    StatusCase{{"check", "@empty"}, 1, "no catalog"},
    StatusCase{{"check", "--json", "@empty"}, 1, "no catalog"},
    StatusCase{{"check", "@damaged"}, 1, "unsound"},
    StatusCase{{"check", "@cat/db"}, 0, "sound"},
    StatusCase{{"repair", "@absent"}, 2, "missing"},
    StatusCase{{"repair", "@file"}, 2, "not a directory"},
    StatusCase{{"repair", "@empty"}, 1, "no catalog"},
    StatusCase{{"diff", "@cat/db", "@absent"}, 2, "missing"},
    StatusCase{{"diff", "@file", "@cat/db"}, 2, "not a directory"},
    StatusCase{{"diff", "@cat/db", "@empty"}, 2, "no catalog: trouble"},
    StatusCase{{"diff", "@cat/db", "@cat/db"}, 0, "equal"},
    StatusCase{{"diff", "@cat/db", "@other"}, 1, "different"},
    StatusCase{
        {"package", "--server", "0x12", "--db", "@absent", "--catalog", "@o1"}, 2, "missing"},
    StatusCase{
        {"package", "--server", "0x12", "--db", "@file", "--catalog", "@o2"}, 2, "not a directory"},
    StatusCase{
        {"package", "--server", "0x12", "--db", "@empty", "--catalog", "@o3"}, 1, "no catalog"},
    StatusCase{{"package", "--server", "0x12", "--db", "@damaged", "--catalog", "@o4"},
               1,
               "unsound: refused"},
    StatusCase{
        {"package", "--server", "0x12", "--db", "@cat/db", "--catalog", "@o5", "--work", "@cat"},
        1,
        "a working directory that holds files: refused"},
    StatusCase{{"package", "--server", "0x12", "--db", "@cat/db", "--catalog", "@file"},
               2,
               "a catalog path that is a file"},
    StatusCase{{"package", "--server", "0x12", "--db", "@cat/db", "--catalog", "@file/out"},
               2,
               "a catalog path of which a part is a file"},
    StatusCase{
        {"package", "--server", "0x12", "--db", "@cat/db", "--catalog", "@o6", "--work", "@file"},
        2,
        "a working directory that is a file"},
    StatusCase{{"package", "--server", "0x13", "--db", "@cat/db", "--catalog", "@o7"},
               1,
               "no catalog of that server"},
    StatusCase{{"unpack", "@absent.exe", "@u1"}, 2, "missing"},
    StatusCase{{"unpack", "@empty", "@u2"}, 2, "a directory as the package"},
    StatusCase{{"unpack", "@out/CTLG0012.exe", "@file"}, 2, "target is a file"},
    StatusCase{{"unpack", "@file", "@u3"}, 1, "not a package: refused"},
    StatusCase{{"unpack", "@out/CTLG0012.exe", "@u4"}, 0, "extracted"},
    StatusCase{{"encode", "1.2.3"}, 2, "bad input"},
    StatusCase{{"encode", "239.192.0.10"}, 0, "encoded"},
    StatusCase{{"decode", "zz"}, 2, "bad input"},
    StatusCase{{"decode", std::string(36, '0')}, 1, "fails its check"},
    StatusCase{{"bogus"}, 2, "no such command"}};

// One directory for every case, so the table runs as one test: a sound
// catalog, a damaged one, a second catalog that differs, an empty
// directory, a regular file, a package and two descriptions.
TEST(ExitStatus, EveryCommandFollowsTheOneRule) {
  ScratchDir scratch;
  // One row passes this parent as the working directory; it holds db, so it is not empty.
  std::filesystem::create_directories(scratch / "cat");
  CreateFrom(ExampleWith("", ""), scratch / "cat/db", scratch.path());
  CreateFrom(ExampleWith("\"NORDSAT\"", "\"OTHERSAT\""), scratch / "other", scratch.path());
  CreateFrom(ExampleWith("", ""), scratch / "damaged", scratch.path());
  // Only this table is overwritten, after a full catalog was made, so the rows meet an unsound
  // catalog rather than an absent one, which @empty covers.
  WriteFile(scratch / "damaged/SVC_0012.dbf", std::string(100, 'x'));
  std::filesystem::create_directories(scratch / "empty");
  // Serves as a file where a directory is needed, as a path component in @file/db, and as an
  // unpack input that is no package.
  WriteFile(scratch / "file", "not a directory");
  WriteFile(scratch / "cat.json", ExampleWith("", ""));
  WriteFile(scratch / "bad.json", "{\"server\": 18,");
  // Unlike bad.json, which is cut off after a comma, this stays well-formed JSON: a service number
  // changes from 302 to 399, and the error is in the content.
  WriteFile(scratch / "dangling.json", ExampleWith("\"service\": 302", "\"service\": 399"));
  // The unpack rows read the CTLG0012.exe that this run leaves in out. The assertion below stops
  // the test if it fails, since those rows would then fail for a reason not their own.
  Outcome packaged = RunOrvanel(
      {"package", "--server", "0x12", "--db", scratch / "cat/db", "--catalog", scratch / "out"});
  ASSERT_EQ(0, packaged.status) << packaged.err;

  for (const StatusCase& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
      args.push_back(!arg.empty() && arg[0] == '@' ? scratch / arg.substr(1) : arg);
    }
    Outcome run = RunOrvanel(args);
    // An expectation rather than an assertion, so one wrong status does not hide the rows after
    // it.
    EXPECT_EQ(c.status, run.status) << run.err;
    // A failure says why: on standard error, or as check's findings.
    if (run.status != 0) {
      // Fails only when both streams are empty. It covers diff's status 1 too, where the
      // directories merely differ.
      EXPECT_NE("", run.err + run.out);
    }
  }
}

}  // namespace
}  // namespace orvanel_test
