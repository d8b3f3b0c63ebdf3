// A directory holding the catalogs of several servers: every command that
// reads or mends a catalog is told which by --server, refuses to guess
// without it, and touches nothing of the others.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

// Server 0x12's catalog has the broadcaster "S0012", and so on.
std::string Description(unsigned server) {
  const std::string hex = [&] {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", server);
    return std::string(text);
  }();
  return "{\"server\": " + std::to_string(server) + ", \"broadcasters\": [{\"id\": 1, " +
         "\"acronym\": \"S" + hex + "\"}], \"services\": [{\"id\": " + std::to_string(server) +
         ", \"address\": 1}]}";
}

class SeveralCatalogs : public ::testing::TestWithParam<std::vector<unsigned>> {
 protected:
  void SetUp() override {
    // Scratch files of the command (a reader's view of one server's
    // tables) go here, where the test sees whether any are left.
    SetEnvironment("TMPDIR", scratch_ / "tmp");
    SetEnvironment("TMP", scratch_ / "tmp");
    SetEnvironment("TEMP", scratch_ / "tmp");
    std::filesystem::create_directory(scratch_ / "tmp");
    std::filesystem::create_directory(dir());
    for (unsigned server : GetParam()) {
      const std::string one = scratch_ / ("one" + std::to_string(server));
      CreateFrom(Description(server), one, scratch_.path());
      // Each catalog's tables; the one svclut.txt (empty for every one of
      // these catalogs) once.
      for (const std::string& name : ListDir(one)) {
        if (!FileExists(dir() + "/" + name))
          WriteFile(dir() + "/" + name, ReadFile(one + "/" + name));
      }
    }
    before_ = Snapshot(dir());
  }

  void TearDown() override {
    EXPECT_TRUE(before_ == Snapshot(dir())) << "the directory changed";
    EXPECT_TRUE(ListDir(scratch_ / "tmp").empty()) << "scratch files were left";
  }

  std::string dir() const { return scratch_ / "several"; }
  std::string one(unsigned server) const { return scratch_ / ("one" + std::to_string(server)); }

  // "0x0012, 0x0013 and 0x001a"
  std::string Servers() const {
    std::string text;
    const std::vector<unsigned>& servers = GetParam();
    for (size_t i = 0; i < servers.size(); ++i) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%04x", servers[i]);
      text += (i == 0 ? "" : i + 1 == servers.size() ? " and " : ", ") + std::string(hex);
    }
    return text;
  }

  ScratchDir scratch_;
  std::map<std::string, std::string> before_;
};

// Every command, with the directory of several catalogs where it takes
// one; the other side of diff is a directory of one.
std::vector<std::vector<std::string>> Commands(const std::string& several,
                                               const std::string& single) {
  return {{"check", several},  {"dump", several},         {"dump", "--json", several},
          {"repair", several}, {"diff", several, single}, {"diff", single, several}};
}

TEST_P(SeveralCatalogs, WithoutServerEveryCommandRefusesNamingThem) {
  for (const auto& args : Commands(dir(), one(GetParam()[0]))) {
    Outcome run = RunOrvanel(args);
    EXPECT_TRUE(FailsWith(run, 2,
                          "holds the catalogs of " + std::to_string(GetParam().size()) +
                              " servers, " + Servers() + ": give --server ID to say which"))
        << args[0] << " " << args[1];
  }
}

TEST_P(SeveralCatalogs, DumpShowsTheServerAskedFor) {
  for (unsigned server : GetParam()) {
    for (const char* form : {"0x%x", "%u"}) {
      char option[16];
      std::snprintf(option, sizeof option, form, server);
      Outcome json = RunOrvanel({"dump", "--json", "--server", option, dir()});
      ASSERT_EQ(0, json.status) << json.err;
      Outcome alone = RunOrvanel({"dump", "--json", one(server)});
      EXPECT_EQ(alone.out, json.out) << option;
      Outcome text = RunOrvanel({"dump", "--server", option, dir()});
      EXPECT_EQ(0, text.status) << text.err;
      EXPECT_EQ(RunOrvanel({"dump", one(server)}).out, text.out);
    }
  }
}

TEST_P(SeveralCatalogs, CheckAndRepairTakeTheServerAskedFor) {
  for (unsigned server : GetParam()) {
    const std::string option = std::to_string(server);
    Outcome check = RunOrvanel({"check", "--server", option, dir()});
    EXPECT_EQ(0, check.status) << check.out << check.err;
    EXPECT_EQ("", check.out);
    Outcome json = RunOrvanel({"check", "--json", "--server", option, dir()});
    EXPECT_EQ(0, json.status) << json.err;
    Outcome repair = RunOrvanel({"repair", "--server", option, dir()});
    EXPECT_EQ(0, repair.status) << repair.err;
    EXPECT_EQ("", repair.out);
  }
}

// Check finds damage in the catalog asked for and only there.
TEST_P(SeveralCatalogs, CheckSeesOnlyTheCatalogAskedFor) {
  const unsigned last = GetParam().back();
  char name[32];
  std::snprintf(name, sizeof name, "/SVC_%04x.cdx", last);
  const std::string index = dir() + name;
  const std::string saved = ReadFile(index);
  std::filesystem::remove(index);
  Outcome damaged = RunOrvanel({"check", "--server", std::to_string(last), dir()});
  EXPECT_EQ(1, damaged.status) << damaged.out;
  Outcome other = RunOrvanel({"check", "--server", std::to_string(GetParam()[0]), dir()});
  EXPECT_EQ(0, other.status) << other.out;
  WriteFile(index, saved);
}

TEST_P(SeveralCatalogs, DiffTakesTheServerOfEitherSide) {
  for (unsigned server : GetParam()) {
    const std::string option = std::to_string(server);
    EXPECT_EQ(0, RunOrvanel({"diff", "--server-a", option, dir(), one(server)}).status);
    EXPECT_EQ(0, RunOrvanel({"diff", "--server-b", option, one(server), dir()}).status);
    EXPECT_EQ(0, RunOrvanel({"diff", "--server", option, dir(), dir()}).status);
    if (server != GetParam()[0]) {
      Outcome differ = RunOrvanel({"diff", "--server-a", option, dir(), one(GetParam()[0])});
      EXPECT_EQ(1, differ.status) << differ.err;
    }
  }
}

TEST_P(SeveralCatalogs, AServerNotThereIsAFailureNamingThoseThatAre) {
  for (auto args : Commands(dir(), one(GetParam()[0]))) {
    // diff is told for the side of several catalogs alone.
    const char* option = args[0] != "diff"  ? "--server"
                         : args[1] == dir() ? "--server-a"
                                            : "--server-b";
    args.insert(args.begin() + 1, {option, "0x77"});
    Outcome run = RunOrvanel(args);
    // diff's trouble is 2, as diff(1)'s.
    EXPECT_TRUE(
        FailsWith(run, args[0] == "diff" ? 2 : 1,
                  "no catalog of server 0x0077 here (only those of servers " + Servers() + ")"))
        << args[0] << " " << args[3];
  }
  // package names them the same way, before anything is made.
  Outcome run =
      RunOrvanel({"package", "--server", "0x77", "--db", dir(), "--catalog", scratch_ / "out"});
  EXPECT_TRUE(FailsWith(
      run, 1, "no catalog of server 0x0077 here (only those of servers " + Servers() + ")"));
  EXPECT_FALSE(FileExists(scratch_ / "out"));
}

INSTANTIATE_TEST_SUITE_P(Catalogs, SeveralCatalogs,
                         ::testing::Values(std::vector<unsigned>{0x12, 0x13},
                                           std::vector<unsigned>{0x12, 0x13, 0x1a}),
                         [](const ::testing::TestParamInfo<std::vector<unsigned>>& info) {
                           return std::to_string(info.param.size());
                         });

// Two catalogs side by side, made by create --beside: the directory's one
// svclut.txt is the last one's, so the first is refused by check and by
// package (even with --no-check) until it is created again, and the
// second is packaged with its own lines alone.
TEST(CatalogsBeside, PackageNeverSendsAnotherServersLookupLines) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "root");
  const std::string db = scratch / "root/db";
  CreateFrom(ExampleWith("", ""), db, scratch.path());
  WriteFile(scratch / "other.json", ExampleWith("\"server\": 18", "\"server\": 43"));
  Outcome beside = RunOrvanel({"create", "--beside", "--db", db, scratch / "other.json"});
  ASSERT_EQ(0, beside.status) << beside.err;
  EXPECT_NE(std::string::npos, ReadFile(db + "/svclut.txt").find("\t\t\t2818149\r\n"));

  Outcome check = RunOrvanel({"check", "--server", "0x12", db});
  EXPECT_EQ(1, check.status);
  EXPECT_NE(std::string::npos,
            check.out.find("error: svclut.txt, line 1: line 1 of svclut.txt belongs to the "
                           "catalog of server 0x002b, not to this one of server 0x0012"))
      << check.out;
  for (bool no_check : {false, true}) {
    std::vector<std::string> args = {"package", "--server",  "0x12",         "--db",
                                     db,        "--catalog", scratch / "out"};
    if (no_check) args.push_back("--no-check");
    Outcome run = RunOrvanel(args);
    EXPECT_EQ(1, run.status) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("belongs to the catalog of server 0x002b"))
        << run.err;
    EXPECT_FALSE(FileExists(scratch / "out/CTLG0012.exe"));
  }
  Outcome own =
      RunOrvanel({"package", "--server", "0x2b", "--db", db, "--catalog", scratch / "out"});
  EXPECT_EQ(0, own.status) << own.err;
  EXPECT_EQ(ReadFile(db + "/svclut.txt"), ReadFile(scratch / "root/Catalog/svclut.txt"));

  // Created again, the first catalog is its directory's own once more.
  Outcome again =
      RunOrvanel({"create", "--force", "--beside", "--db", db, ExamplesDir() + "/catalog.json"});
  ASSERT_EQ(0, again.status) << again.err;
  EXPECT_EQ(0, RunOrvanel({"check", "--server", "0x12", db}).status);
}

// A package's checks and --strict: a warning alone packages, and is refused
// with --strict, which --no-check contradicts.
TEST(CatalogsBeside, PackageStrictRefusesWarnings) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "root");
  const std::string db = scratch / "root/db";
  CreateFrom(ExampleWith("{\"id\": 3, \"parent\": 0,", "{\"id\": 3, \"parent\": 4,"), db,
             scratch.path());
  const std::vector<std::string> args = {"package", "--server",  "0x12",         "--db",
                                         db,        "--catalog", scratch / "out"};
  std::vector<std::string> strict = args;
  strict.push_back("--strict");
  Outcome refused = RunOrvanel(strict);
  EXPECT_TRUE(FailsWith(refused, 1,
                        "the catalog has errors or warnings (--strict) and is not "
                        "packaged"));
  EXPECT_NE(std::string::npos, refused.err.find("\n  warning: CAT_0012, record 3, field ParentID: "
                                                "the category tree has a cycle"))
      << refused.err;
  EXPECT_FALSE(FileExists(scratch / "out/CTLG0012.exe"));
  strict.push_back("--no-check");
  EXPECT_TRUE(FailsWith(RunOrvanel(strict), 2, "--strict and --no-check contradict each other"));
  Outcome told = RunOrvanel(args);
  EXPECT_EQ(0, told.status) << told.err;
  EXPECT_NE(std::string::npos, told.err.find("orvanel package: warning: CAT_0012, record 3"))
      << told.err;
  EXPECT_TRUE(FileExists(scratch / "out/CTLG0012.exe"));
}

// With one catalog --server may name it, and nothing else.
TEST(OneCatalog, ServerMayNameItAndNothingElse) {
  ScratchDir scratch;
  CreateFrom(Description(0x12), scratch / "db", scratch.path());
  EXPECT_EQ(0, RunOrvanel({"dump", "--server", "0x12", scratch / "db"}).status);
  EXPECT_TRUE(FailsWith(RunOrvanel({"check", "--server", "0x13", scratch / "db"}), 1,
                        "no catalog of server 0x0013 here (only that of server 0x0012)"));
  EXPECT_TRUE(FailsWith(RunOrvanel({"dump", "--server", "twelve", scratch / "db"}), 2,
                        "--server: \"twelve\" is not a number"));
}

}  // namespace
}  // namespace orvanel_test
