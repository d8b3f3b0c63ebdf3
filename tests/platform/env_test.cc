// The seam as one object: a test's wrapper takes the place of the
// platform's for as long as it is in scope, every open of the library goes
// through whichever is in place, and a file wrapper that declines the
// mapping sees every store as a write.

#include "platform/env.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/test_support.h"

namespace orvanel {
namespace {

using orvanel_test::ReadFile;
using orvanel_test::ScratchDir;

// Counts what passes through it; its files count writes and may decline
// the mapping.
class CountingEnv : public EnvWrapper {
 public:
  explicit CountingEnv(bool map) : EnvWrapper(Env::Default()), map_(map) {}

  Status OpenFile(const char* path, File::Mode mode, std::unique_ptr<File>* out) override {
    ++opens;
    return Wrap(EnvWrapper::OpenFile(path, mode, out), out);
  }
  Status OpenExclusive(const char* path, File::Making making, const LockRange* ranges, size_t count,
                       std::unique_ptr<File>* out) override {
    ++opens;
    return Wrap(EnvWrapper::OpenExclusive(path, making, ranges, count, out), out);
  }

  int opens = 0;
  int writes = 0;

 private:
  class CountingFile : public FileWrapper {
   public:
    CountingFile(std::unique_ptr<File> target, CountingEnv* env)
        : FileWrapper(std::move(target)), env_(env) {}
    Status Write(uint64_t offset, const void* buf, size_t n) override {
      ++env_->writes;
      return FileWrapper::Write(offset, buf, n);
    }
    char* MappedAt(uint64_t offset, size_t n) override {
      return env_->map_ ? FileWrapper::MappedAt(offset, n) : nullptr;
    }

   private:
    CountingEnv* env_;
  };

  Status Wrap(Status s, std::unique_ptr<File>* out) {
    if (s.ok()) *out = std::make_unique<CountingFile>(std::move(*out), this);
    return s;
  }

  bool map_;
};

TEST(EnvTest, AScopedEnvIsCurrentForItsLifetimeAndTheOneBeforeComesBack) {
  Env* platform = Env::Default();
  EXPECT_EQ(platform, Env::Current());
  CountingEnv outer(true), inner(true);
  {
    ScopedEnv a(&outer);
    EXPECT_EQ(&outer, Env::Current());
    {
      ScopedEnv b(&inner);
      EXPECT_EQ(&inner, Env::Current());
    }
    EXPECT_EQ(&outer, Env::Current());
  }
  EXPECT_EQ(platform, Env::Current());
}

TEST(EnvTest, TheLibrarysOpensGoThroughTheSeamInPlace) {
  ScratchDir dir;
  const std::string path = dir / "t.dat";
  CountingEnv env(true);
  {
    ScopedEnv scoped(&env);
    File* file = nullptr;
    ASSERT_EQ(0u, File::Open(path.c_str(), File::kCreateTruncate, &file).code());
    std::unique_ptr<File> owned(file);
    ASSERT_EQ(0u, owned->Write(0, "abc", 3).code());
  }
  EXPECT_EQ(1, env.opens);
  EXPECT_EQ(1, env.writes);
  File* file = nullptr;
  ASSERT_EQ(0u, File::Open(path.c_str(), File::kReadOnly, &file).code());
  delete file;
  EXPECT_EQ(1, env.opens) << "the platform's seam is back in place";
  EXPECT_EQ("abc", ReadFile(path));
}

TEST(EnvTest, AFailureOfTheSystemComesBackAsItsCode) {
  ScratchDir dir;
  std::unique_ptr<File> file;
  Status s = Env::Default()->OpenFile((dir / "missing.dat").c_str(), File::kReadOnly, &file);
  EXPECT_EQ(2u, s.code());
  EXPECT_EQ(nullptr, file);
  s = Env::Default()->RenameFile((dir / "a").c_str(), (dir / "b").c_str());
  EXPECT_FALSE(s.ok());
}

// Update stores through the writer's mapping where it can: a wrapper that
// must see every store declines the mapping, and the stores then come as
// writes, with the same bytes on disk either way.
TEST(EnvTest, AFileThatDeclinesTheMappingSeesEveryUpdateAsAWrite) {
  for (bool map : {true, false}) {
    SCOPED_TRACE(map ? "mapped" : "not mapped");
    ScratchDir dir;
    const std::string path = dir / "t.cdx";
    CountingEnv env(map);
    ScopedEnv scoped(&env);
    File* opened = nullptr;
    const LockRange range = {0x7FFFFFFE, 1, false};
    ASSERT_EQ(0u, File::OpenExclusive(path.c_str(), File::kOpenOrMake, &range, 1, &opened).code());
    std::unique_ptr<File> file(opened);
    ASSERT_EQ(0u, file->Write(0, std::string(1024, 'a').data(), 1024).code());
    const int before = env.writes;
    ASSERT_EQ(0u, file->Update(512, "update", 6).code());
    if (!map) {
      EXPECT_EQ(before + 1, env.writes);
    }
    file.reset();
    EXPECT_EQ(std::string(512, 'a') + "update" + std::string(506, 'a'), ReadFile(path));
  }
}

TEST(EnvTest, TheClockGivesADayOfTheLocalCalendar) {
  CivilDate today = Env::Default()->LocalDate();
  EXPECT_GE(today.year, 2024);
  EXPECT_GE(today.month, 1);
  EXPECT_LE(today.month, 12);
  EXPECT_GE(today.day, 1);
  EXPECT_LE(today.day, 31);
}

}  // namespace
}  // namespace orvanel
