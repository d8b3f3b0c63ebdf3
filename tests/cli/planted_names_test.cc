// A name that someone planted in a catalog's directory or a package, with
// an escape sequence and a line end in it, reaches no terminal as it is:
// every command shows it with its bytes as \xNN, in text and JSON alike,
// and no such name can forge a line of the command's own ("error: ...").

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "orvanel_run.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

// What a name carries: an escape sequence that would clear the line, and a
// line end followed by a line of its own.
const char kForged[] = "\x1b[2K\nerror: forged";

// Passes when nothing of `text` came raw from a planted name.
::testing::AssertionResult Plain(const std::string& what, const std::string& text) {
  if (text.find('\x1b') != std::string::npos) {
    return ::testing::AssertionFailure() << what << " carries an escape byte: " << text;
  }
  if (text.rfind("error: forged", 0) == 0 || text.find("\nerror: forged") != std::string::npos ||
      text.find(":.dbf\n") != std::string::npos) {
    return ::testing::AssertionFailure() << what << " has a forged line: " << text;
  }
  return ::testing::AssertionSuccess();
}

void ExpectPlain(const std::vector<std::string>& args, const Outcome& run) {
  std::string line;
  for (const std::string& arg : args) line += arg + " ";
  EXPECT_TRUE(Plain(line + "(stdout)", run.out));
  EXPECT_TRUE(Plain(line + "(stderr)", run.err));
}

// Runs orvanel; checks that what it said is plain and returns it.
Outcome RunPlain(const std::vector<std::string>& args) {
  Outcome run = RunOrvanel(args);
  ExpectPlain(args, run);
  return run;
}

TEST(PlantedNames, NoCommandPrintsTheirBytes) {
  if (OnWindows()) GTEST_SKIP() << "Windows names cannot hold control characters";
  ScratchDir scratch;
  const std::string root = scratch / "root";
  const std::string db = root + "/db";
  std::filesystem::create_directories(root + "/Catalog");
  ASSERT_EQ(0, RunOrvanel({"create", "--db", db, ExamplesDir() + "/catalog.json"}).status);
  ASSERT_EQ(
      0, RunOrvanel({"create", "--db", scratch / "other", ExamplesDir() + "/catalog.json"}).status);
  // A scratch file as an interrupted replacement names them, a table name
  // of no server, and a name that nothing should list at all.
  WriteFile(db + "/.orvanel-new-1-1~" + kForged, "planted");
  WriteFile(db + "/CAT_\x1b\n\x1b[.dbf", "planted");
  WriteFile(db + "/" + kForged, "planted");

  Outcome check = RunPlain({"check", db});
  EXPECT_EQ(1, check.status);
  EXPECT_NE(std::string::npos, check.out.find("\\x1b[2K\\x0aerror: forged")) << check.out;
  Outcome json = RunPlain({"check", "--json", db});
  EXPECT_EQ(1, json.status);
  EXPECT_NE(std::string::npos, json.out.find("\\\\x1b[2K\\\\x0aerror: forged")) << json.out;

  RunPlain({"dump", db});
  RunPlain({"dump", "--json", db});
  RunPlain({"diff", db, scratch / "other"});
  RunPlain({"diff", "--json", db, scratch / "other"});
  // create finds a catalog there, whose first file is the planted one; with
  // --force it tells of another server's catalog named by that file.
  EXPECT_EQ(1, RunPlain({"create", "--db", db, ExamplesDir() + "/catalog.json"}).status);
  RunPlain({"create", "--force", "--db", db, ExamplesDir() + "/catalog.json"});
  // create --force settled what it took for an interrupted replacement's
  // scratch first: planted again.
  WriteFile(db + "/.orvanel-new-1-1~" + kForged, "planted");
  // package refuses the catalog, the planted name among its errors, and a
  // working directory that holds it.
  Outcome package =
      RunPlain({"package", "--server", "0x12", "--db", db, "--catalog", root + "/out"});
  EXPECT_EQ(1, package.status);
  std::filesystem::create_directories(scratch / "work");
  WriteFile(scratch / "work/" + kForged, "planted");
  Outcome work = RunPlain({"package", "--no-check", "--server", "0x12", "--db", scratch / "other",
                           "--catalog", root + "/out", "--work", scratch / "work"});
  EXPECT_EQ(1, work.status);
  EXPECT_NE(std::string::npos, work.err.find("\\x1b[2K\\x0aerror: forged")) << work.err;
  // A package file of such a name, verified.
  ASSERT_EQ(0, RunOrvanel({"keygen", scratch / "op"}).status);
  WriteFile(scratch / (std::string(kForged) + ".exe"), "no package");
  EXPECT_NE(0, RunPlain({"verify", "--key", scratch / "op.pub",
                         scratch / (std::string(kForged) + ".exe")})
                   .status);

  Outcome repair = RunPlain({"repair", db});
  EXPECT_NE(std::string::npos, repair.out.find("\\x1b[2K\\x0aerror: forged")) << repair.out;
  RunPlain({"check", db});
}

// Every occurrence of `from` in `bytes` replaced by `to`, of the same size.
std::string Replaced(std::string bytes, const std::string& from, const std::string& to) {
  for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
    bytes.replace(at, from.size(), to);
  }
  return bytes;
}

// An entry of a package named so: unpack and the package program itself
// refuse it and say so plainly.
TEST(PlantedNames, AnEntryOfAPackageIsShownPlainly) {
  ScratchDir scratch;
  // Made here, so that it carries the package program of this build.
  std::filesystem::create_directories(scratch / "root");
  ASSERT_EQ(
      0,
      RunOrvanel({"create", "--db", scratch / "root/db", ExamplesDir() + "/catalog.json"}).status);
  ASSERT_EQ(0, RunOrvanel({"package", "--server", "0x12", "--db", scratch / "root/db", "--catalog",
                           scratch / "sent"})
                   .status);
  const std::string bad = scratch / "CTLG0012.exe";
  WriteFile(bad,
            Replaced(ReadFile(scratch / "sent/CTLG0012.exe"), "CAT_0012.dbf", "\x1b\nerror:.dbf"));
  std::filesystem::permissions(bad, std::filesystem::perms::owner_all);
  Outcome unpack = RunPlain({"unpack", bad, scratch / "out"});
  EXPECT_EQ(1, unpack.status);
  EXPECT_NE(std::string::npos, unpack.err.find("\\x1b\\x0aerror:.dbf")) << unpack.err;
  const ProcessResult program = RunProgram(bad, {scratch / "out"});
  EXPECT_EQ(1, program.exit_code);
  EXPECT_TRUE(Plain("the package program (stderr)", program.err));
  EXPECT_NE(std::string::npos, program.err.find("\\x1b\\x0aerror:.dbf")) << program.err;
  EXPECT_FALSE(FileExists(scratch / "out"));
}

}  // namespace
}  // namespace orvanel_test
