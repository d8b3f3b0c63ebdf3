// Leftovers that another user planted in a directory both may write: a mark
// and a staged file of theirs move nothing over the catalog's tables, their
// scratch stays where it is, and a staging directory swapped for a link in
// a loop, against create and against repair, gets nothing written or moved
// through it. The other user is an unused user id that the test, run as
// root, takes in a child process; otherwise the tests are skipped.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "fsbase/commit_mark.h"
#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

#ifndef _WIN32

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

const uid_t kOtherUser = 47001;

std::string Package() { return FixturesDir() + "/packages/linux/CTLG0012.exe"; }

// A directory under the system's temporary directory, which every user
// may reach, removed with what it holds.
class SharedDir {
 public:
  SharedDir() {
    char name[] = "/tmp/orvanel-shared-XXXXXX";
    path_ = mkdtemp(name) != nullptr ? name : "";
    chmod(path_.c_str(), 0755);
  }
  ~SharedDir() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs `part` as the other user in a child process and waits for it: true
// when it ran and returned true.
bool AsAnotherUser(const std::function<bool()>& part) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) {
      _exit(3);
    }
    _exit(part() ? 0 : 1);
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Plant(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(fd) == 0 && ok;
}

uint32_t Crc(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string MarkText(const orvanel::fsbase::CommitMark& mark) {
  size_t n = 0;
  char* text = mark.Text(&n);
  std::string out(text != nullptr ? text : "", text != nullptr ? n : 0);
  std::free(text);
  return out;
}

class AnotherUsersLeftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "taking another user's id needs root";
    // The catalog, root's, in a directory every user may add files to,
    // sticky, so that nobody renames another's files.
    db_ = shared_ / "db";
    ASSERT_EQ(0, RunOrvanel({"create", "--db", db_, ExamplesDir() + "/catalog.json"}).status);
    chmod(db_.c_str(), 01777);
  }
  SharedDir shared_;
  std::string db_;
};

TEST_F(AnotherUsersLeftovers, APlantedMarkAndStagedFileMoveNothing) {
  const std::string bytes = "the other user's table";
  orvanel::fsbase::CommitMark mark;
  ASSERT_TRUE(
      mark.Add(".orvanel-new-1-1~CAT_0012.dbf", "CAT_0012.dbf", nullptr, bytes.size(), Crc(bytes)));
  const std::string text = MarkText(mark);
  ASSERT_TRUE(AsAnotherUser([&] {
    return Plant(db_ + "/.orvanel-new-1-1~CAT_0012.dbf", bytes) &&
           Plant(db_ + "/.orvanel-commit-1-1", text);
  }));
  const Files before = Snapshot(db_);

  const Outcome check = RunOrvanel({"check", db_});
  EXPECT_EQ(1, check.status);
  EXPECT_NE(std::string::npos, check.out.find("'orvanel repair' does not settle it")) << check.out;
  const Outcome repair = RunOrvanel({"repair", db_});
  EXPECT_TRUE(FailsWith(repair, 1, "a mark that the catalog's owner did not make"));
  EXPECT_EQ(before, Snapshot(db_));
  // Nor does a new replacement start beside it.
  const Outcome unpack = RunOrvanel({"unpack", Package(), db_});
  EXPECT_TRUE(FailsWith(unpack, 1, ".orvanel-commit-1-1")) << unpack.err;
  EXPECT_EQ(before, Snapshot(db_));
  const Outcome create =
      RunOrvanel({"create", "--force", "--db", db_, ExamplesDir() + "/catalog.json"});
  EXPECT_TRUE(FailsWith(create, 1, ".orvanel-commit-1-1")) << create.err;
  EXPECT_EQ(before, Snapshot(db_));
}

TEST_F(AnotherUsersLeftovers, TheirScratchStaysAndIsNamed) {
  ASSERT_TRUE(AsAnotherUser([&] { return Plant(db_ + "/.orvanel-new-1-2~SVC_0012.dbf", "x"); }));
  const Files before = Snapshot(db_);
  const Outcome repair = RunOrvanel({"repair", db_});
  EXPECT_TRUE(FailsWith(repair, 1, ".orvanel-new-1-2~SVC_0012.dbf: left as it is: user 47001"));
  EXPECT_EQ(before, Snapshot(db_));
  // A new replacement goes ahead beside it, and leaves it too.
  EXPECT_EQ(0, RunOrvanel({"unpack", Package(), db_}).status);
  EXPECT_EQ("x", ReadFile(db_ + "/.orvanel-new-1-2~SVC_0012.dbf"));
  EXPECT_NE(before.at("SVC_0012.dbf"), ReadFile(db_ + "/SVC_0012.dbf"));
}

// A directory of root's alone, with files of catalog names, that a link
// could lead to.
Files MakeSecret(const std::string& dir) {
  fs::create_directory(dir);
  chmod(dir.c_str(), 0700);
  for (const char* name : {"CAT_0012.dbf", "SVC_0012.dbf", "svclut.txt"}) {
    WriteFile(dir + "/" + name, std::string("root's own ") + name);
  }
  return Snapshot(dir);
}

// The other user, as often as `rounds` says, swaps every staging directory
// in db for a link to secret.
bool SwapStagingForLinks(const std::string& db, const std::string& secret, int rounds) {
  int moved = 0;
  for (int i = 0; i < rounds; ++i) {
    DIR* d = opendir(db.c_str());
    if (d == nullptr) return false;
    while (struct dirent* e = readdir(d)) {
      if (std::strncmp(e->d_name, ".orvanel-new-", 13) != 0) continue;
      const std::string path = db + "/" + e->d_name;
      struct stat st;
      if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
      const std::string away = db + "/moved-" + std::to_string(moved++);
      if (rename(path.c_str(), away.c_str()) == 0) symlink(secret.c_str(), path.c_str());
    }
    closedir(d);
  }
  return true;
}

// Runs `victim` while the other user swaps in a child, for a bounded
// number of rounds on each side.
void Race(const std::string& db, const std::string& secret, const std::function<void()>& victim) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) {
      _exit(3);
    }
    _exit(SwapStagingForLinks(db, secret, 20000) ? 0 : 1);
  }
  victim();
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The catalog's files of db, without the names the race left there.
Files CatalogOf(const std::string& db) {
  Files files;
  for (const auto& [name, bytes] : Snapshot(db)) {
    if (name.rfind(".orvanel-", 0) != 0 && name.rfind("moved-", 0) != 0) files[name] = bytes;
  }
  return files;
}

TEST_F(AnotherUsersLeftovers, AStagingDirectorySwappedForALinkGetsNothingFromCreate) {
  // Here the directory is not sticky: anybody may rename anything in it.
  chmod(db_.c_str(), 0777);
  const std::string secret = shared_ / "secret";
  const Files secret_before = MakeSecret(secret);
  Race(db_, secret, [&] {
    for (int run = 0; run < 15; ++run) {
      const Outcome create =
          RunOrvanel({"create", "--force", "--db", db_, ExamplesDir() + "/catalog.json"});
      EXPECT_TRUE(create.status == 0 || create.status == 1) << create.err;
      // The catalog is whole; check's only errors are the names the race
      // left.
      std::istringstream findings(RunOrvanel({"check", db_}).out);
      for (std::string line; std::getline(findings, line);) {
        if (line.rfind("error: ", 0) == 0) {
          EXPECT_EQ(0u, line.find("error: .orvanel-new-")) << line;
        }
      }
    }
  });
  EXPECT_EQ(secret_before, Snapshot(secret));
  for (const auto& [name, bytes] : CatalogOf(db_)) {
    EXPECT_EQ(std::string::npos, bytes.find("root's own")) << name;
  }
}

TEST_F(AnotherUsersLeftovers, AStagingDirectorySwappedForALinkGetsNothingFromRepair) {
  chmod(db_.c_str(), 0777);
  const std::string secret = shared_ / "secret";
  const Files secret_before = MakeSecret(secret);
  const Files old_catalog = CatalogOf(db_);
  // What create --force leaves when killed before its first rename: the
  // new catalog in its staging directory, the mark naming every move.
  const std::string fresh = shared_ / "fresh";
  ASSERT_EQ(0, RunOrvanel({"create", "--db", fresh, ExamplesDir() + "/catalog.json"}).status);
  const Files new_catalog = Snapshot(fresh);
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    const std::string staging = ".orvanel-new-round" + std::to_string(round);
    fs::create_directory(db_ + "/" + staging);
    orvanel::fsbase::CommitMark mark;
    for (const auto& [name, bytes] : new_catalog) {
      WriteFile(db_ + "/" + staging + "/" + name, bytes);
      ASSERT_TRUE(mark.Add((staging + "/" + name).c_str(), name.c_str(), nullptr, bytes.size(),
                           Crc(bytes)));
    }
    WriteFile(db_ + "/.orvanel-commit-9-" + std::to_string(round), MarkText(mark));
    Race(db_, secret, [&] { RunOrvanel({"repair", db_}); });
    EXPECT_EQ(secret_before, Snapshot(secret));
    const Files now = CatalogOf(db_);
    EXPECT_TRUE(now == old_catalog || now == new_catalog);
    // What the race left is cleared for the next round, as root.
    for (const std::string& name : ListDir(db_)) {
      if (name.rfind(".orvanel-", 0) == 0 || name.rfind("moved-", 0) == 0) {
        std::error_code error;
        fs::remove_all(db_ + "/" + name, error);
      }
    }
    const Files settled = CatalogOf(db_);
    ASSERT_TRUE(settled == old_catalog || settled == new_catalog);
  }
}

#endif  // _WIN32

}  // namespace
}  // namespace orvanel_test
