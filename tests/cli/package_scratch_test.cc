// Packaging's scratch directories in the temporary directory: a run
// removes those that runs which have ended left (their lock is free, or
// they hold none, as earlier versions made them) and leaves alone those of
// runs still at work and everything else there.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

// Holds the lock a packaging run holds on its scratch directory `dir`, as
// if this test were that run, while it lives.
class HeldAsALiveRun {
 public:
  explicit HeldAsALiveRun(const std::string& dir) {
    std::filesystem::create_directories(dir);
#ifdef _WIN32
    handle_ = CreateFileA((dir + ".lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    held_ = handle_ != INVALID_HANDLE_VALUE;
#else
    fd_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
#endif
  }
  ~HeldAsALiveRun() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
    if (fd_ >= 0) close(fd_);
#endif
  }
  bool held() const { return held_; }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
  bool held_ = false;
};

TEST(PackageScratch, DeadRunsScratchGoesALiveOnesStays) {
  ScratchDir scratch;
  const std::string tmp = scratch / "tmp";
  std::filesystem::create_directories(tmp + "/orvanel-package-dead0000/sub");
  WriteFile(tmp + "/orvanel-package-dead0000/sub/CAT_0012.dbf", "a dead run's copy");
  std::filesystem::create_directories(tmp + "/orvanel-view-abcdefgh");
  WriteFile(tmp + "/orvanel-package-file", "not a directory");
  HeldAsALiveRun live(tmp + "/orvanel-package-live0000");
  ASSERT_TRUE(live.held());
  const std::vector<std::string> kept = ListDir(tmp);

  std::filesystem::create_directories(scratch / "root");
  ASSERT_EQ(
      0,
      RunOrvanel({"create", "--db", scratch / "root/db", ExamplesDir() + "/catalog.json"}).status);
  for (const char* variable : {"TMPDIR", "TMP", "TEMP"}) SetEnvironment(variable, tmp);
  Outcome package = RunOrvanel(
      {"package", "--server", "0x12", "--db", scratch / "root/db", "--catalog", scratch / "sent"});
  for (const char* variable : {"TMPDIR", "TMP", "TEMP"}) SetEnvironment(variable, "");
  EXPECT_EQ(0, package.status) << package.err;
  std::vector<std::string> expected;
  for (const std::string& name : kept) {
    if (name != "orvanel-package-dead0000") expected.push_back(name);
  }
  EXPECT_EQ(expected, ListDir(tmp));
}

}  // namespace
}  // namespace orvanel_test
