// A replacement killed at each of its renames and at each of its writes,
// then a second replacement, then repair: the catalog ends wholly one
// package's (check passes) and never mixes two. The kill points are put
// into the command by preloading a library, which only posix does.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "orvanel_run.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

using Files = std::map<std::string, std::string>;

// Three catalogs of one server, each with its package program.
struct Catalogs {
  ScratchDir scratch;
  std::string description[3];
  std::string package[3];
  Files files[3];
};

Catalogs* g_catalogs = nullptr;

const Catalogs& Made() {
  if (g_catalogs != nullptr) return *g_catalogs;
  g_catalogs = new Catalogs;
  Catalogs& c = *g_catalogs;
  const char* acronyms[3] = {"AAA", "BBB", "CCC"};
  for (int i = 0; i < 3; ++i) {
    const std::string dir = c.scratch / acronyms[i];
    c.description[i] = dir + ".json";
    WriteFile(c.description[i], std::string("{\"server\": 18, \"broadcasters\": [") +
                                    "{\"id\": 1, \"acronym\": \"" + acronyms[i] + "\"}" +
                                    (i == 2 ? ", {\"id\": 2, \"acronym\": \"MORE\"}" : "") +
                                    "], \"services\": [{\"id\": " + std::to_string(101 + i) +
                                    ", \"address\": \"239.192.0.1" + std::to_string(i) + "\"}]}");
    EXPECT_EQ(0, RunOrvanel({"create", "--db", dir, c.description[i]}).status);
    c.files[i] = Snapshot(dir);
    c.files[i].erase("svclut.txt");
    // A package holds the eight table files, not the lookup file.
    EXPECT_EQ(0, RunProgram(BinDir() + "/pkzip.exe", {"-u", "CTLG0012.zip", "*.dbf", "*.cdx"}, dir)
                     .exit_code);
    EXPECT_EQ(0, RunProgram(BinDir() + "/zip2exe.exe", {"CTLG0012"}, dir).exit_code);
    c.package[i] = dir + "/CTLG0012.exe";
  }
  return c;
}

// Which of the three catalogs db holds, wholly: its index, or -1 for none
// (a mix, or something else). A service's address is scrambled afresh by
// each create, so its table is known by its service's identifier.
int WhichCatalog(const std::string& db) {
  const Catalogs& c = Made();
  Files there = Snapshot(db);
  // The lookup file is no package's: each catalog made here has it empty.
  there.erase("svclut.txt");
  for (int k = 0; k < 3; ++k) {
    bool same = there.size() == c.files[k].size();
    for (const auto& [name, bytes] : c.files[k]) {
      if (!same) break;
      const auto it = there.find(name);
      if (it == there.end()) {
        same = false;
      } else if (name == "SVC_0012.dbf") {
        same = it->second.size() == bytes.size() &&
               it->second.find("   " + std::to_string(101 + k) + " ") != std::string::npos;
      } else {
        same = it->second == bytes;
      }
    }
    if (same) return k;
  }
  return -1;
}

// What db holds, for a failure's message.
std::string Listing(const std::string& db) {
  std::string text;
  for (const auto& [name, bytes] : Snapshot(db)) {
    text += name + " (" + std::to_string(bytes.size()) + " bytes) ";
  }
  return text;
}

// Runs program with the kill point `at` ("rename:N", "write:N") in place.
ProcessResult RunKilledAt(const std::string& at, const std::string& program,
                          const std::vector<std::string>& args) {
#ifdef _WIN32
  return RunProgram(program, args);
#else
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string saved_asan = asan != nullptr ? asan : "";
  setenv("LD_PRELOAD", (BinDir() + "/liborvanel_kill_point.so").c_str(), 1);
  setenv("ORVANEL_TEST_KILL_AT", at.c_str(), 1);
  // The preloaded library comes before a sanitizer's runtime.
  setenv("ASAN_OPTIONS", (saved_asan + ":verify_asan_link_order=0").c_str(), 1);
  ProcessResult run = RunProgram(program, args);
  unsetenv("LD_PRELOAD");
  unsetenv("ORVANEL_TEST_KILL_AT");
  if (asan != nullptr) {
    setenv("ASAN_OPTIONS", saved_asan.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
  return run;
#endif
}

enum class Replacer { kUnpack, kPackageProgram, kCreateForce };

struct KillCase {
  const char* name;
  Replacer replacer;
  const char* point;  // "rename" or "write"
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

// Catalog i put into db by the replacer; `at` kills it there ("" for none).
ProcessResult Replace(Replacer r, int i, const std::string& db, const std::string& at) {
  const Catalogs& c = Made();
  std::string program = BinDir() + "/orvanel";
  std::vector<std::string> args;
  switch (r) {
    case Replacer::kUnpack:
      args = {"unpack", c.package[i], db};
      break;
    case Replacer::kPackageProgram:
      program = c.package[i];
      args = {db};
      break;
    case Replacer::kCreateForce:
      args = {"create", "--force", "--db", db, c.description[i]};
      break;
  }
  if (at.empty()) return RunProgram(program, args);
  return RunKilledAt(at, program, args);
}

class KilledReplacement : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledReplacement, ThenASecondOneThenRepairLeaveOneWholeCatalog) {
  if (OnWindows()) GTEST_SKIP() << "the kill points are preloaded, which Windows does not do";
  const Catalogs& c = Made();
  bool finished = false;
  int n = 1;
  for (; n < 400 && !finished; ++n) {
    SCOPED_TRACE(std::string(GetParam().point) + " " + std::to_string(n));
    ScratchDir scratch;
    const std::string db = scratch / "db";
    ASSERT_EQ(0, RunOrvanel({"unpack", c.package[0], db}).status);
    const ProcessResult killed = Replace(GetParam().replacer, 1, db,
                                         std::string(GetParam().point) + ":" + std::to_string(n));
    if (killed.exit_code == 0) {
      finished = true;
      EXPECT_EQ(1, WhichCatalog(db)) << Listing(db);
      continue;
    }
    ASSERT_EQ(-1, killed.exit_code) << killed.err;
    // The second replacement settles the first, then replaces.
    const ProcessResult second = Replace(GetParam().replacer, 2, db, "");
    EXPECT_EQ(0, second.exit_code) << second.err;
    EXPECT_EQ(2, WhichCatalog(db)) << Listing(db);
    const Outcome check = RunOrvanel({"check", db});
    EXPECT_EQ(0, check.status) << check.out;
    const Outcome repair = RunOrvanel({"repair", db});
    EXPECT_EQ(0, repair.status) << repair.err;
    EXPECT_EQ(2, WhichCatalog(db)) << Listing(db);
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(n, 2) << "no kill point was reached";
}

// Killed, then repaired straight away: wholly the old catalog or wholly the
// new one. Also with a stray mark of some other run there beforehand.
TEST_P(KilledReplacement, ThenRepairLeavesOneOfTheTwoCatalogs) {
  if (OnWindows()) GTEST_SKIP() << "the kill points are preloaded, which Windows does not do";
  const Catalogs& c = Made();
  bool finished = false;
  for (int n = 1; n < 400 && !finished; ++n) {
    SCOPED_TRACE(std::string(GetParam().point) + " " + std::to_string(n));
    ScratchDir scratch;
    const std::string db = scratch / "db";
    ASSERT_EQ(0, RunOrvanel({"unpack", c.package[0], db}).status);
    WriteFile(db + "/.orvanel-commit-1-1", "");
    const ProcessResult killed = Replace(GetParam().replacer, 1, db,
                                         std::string(GetParam().point) + ":" + std::to_string(n));
    finished = killed.exit_code == 0;
    if (!finished) {
      ASSERT_EQ(-1, killed.exit_code) << killed.err;
      const Outcome repair = RunOrvanel({"repair", db});
      EXPECT_EQ(0, repair.status) << repair.err;
    }
    const int which = WhichCatalog(db);
    EXPECT_TRUE(which == 0 || which == 1) << Listing(db);
    EXPECT_EQ(0, RunOrvanel({"check", db}).status);
  }
  EXPECT_TRUE(finished);
}

INSTANTIATE_TEST_SUITE_P(
    EachPoint, KilledReplacement,
    ::testing::Values(KillCase{"UnpackAtARename", Replacer::kUnpack, "rename"},
                      KillCase{"UnpackAtAWrite", Replacer::kUnpack, "write"},
                      KillCase{"PackageProgramAtARename", Replacer::kPackageProgram, "rename"},
                      KillCase{"PackageProgramAtAWrite", Replacer::kPackageProgram, "write"},
                      KillCase{"CreateForceAtARename", Replacer::kCreateForce, "rename"},
                      KillCase{"CreateForceAtAWrite", Replacer::kCreateForce, "write"}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orvanel_test
