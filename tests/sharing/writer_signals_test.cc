// The signals a writer holds, as another process sees them: each one taken
// while the writer has the table, all gone once it closed it or was
// killed, and a writer that meets any one of them held elsewhere gives up
// after the bounded wait with nothing written.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/system_error.h"
#include "sharing/sharing_helper.h"
#include "support/test_support.h"
#include "xbase/table_lock.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

// How long a writer waits for the table by default (File::SetExclusiveWait).
constexpr unsigned kDefaultExclusiveWait = 2000;

const uint64_t kExclusiveRange = 1000000000;  // bytes 0 .. 999 999 999 of the data file
const uint64_t kLockByte = 0x7FFFFFFE;        // the append byte, the index byte

// A table of a few rows, closed.
void MakeTable(const std::string& name) {
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  db.Reset();
  ASSERT_EQ(1u, db.AddField("ID", "N", 5, 0));
  ASSERT_EQ(1u, db.AddTag("ID", "ID", ".NOT. DELETED()", 0, 0));
  ASSERT_NE(0u, db.CreateTable());
  for (int id = 1; id <= 3; ++id) {
    ASSERT_EQ(1u, db.AddRecord());
    ASSERT_EQ(1u, db.WriteField("ID", id));
    ASSERT_NE(0u, db.PerformChanges());
  }
  db.CloseTable();
}

uint32_t ChangeCounter(const std::string& cdx) {
  const std::string bytes = ReadFile(cdx);
  uint32_t v = 0;
  for (int i = 8; i < 12; ++i) v = v << 8 | static_cast<unsigned char>(bytes.at(i));
  return v;
}

bool InUse(const std::string& name) {
  bool in_use = false;
  EXPECT_EQ(0u, orvanel::TableInUse(name.c_str(), &in_use).code());
  return in_use;
}

// One signal, as this process sees or holds it.
struct Signal {
  const char* what;
  const char* ext;
  uint64_t offset, length;  // length 0: the whole-file signal
};
const Signal kSignals[] = {
#ifdef _WIN32
    {"data file, write sharing", ".dbf", 0, 0},
    {"index, write sharing", ".cdx", 0, 0},
#else
    {"data file, flock", ".dbf", 0, 0},
    {"index, flock", ".cdx", 0, 0},
    {"data file, exclusive-open range", ".dbf", 0, kExclusiveRange},
#endif
    {"data file, append byte", ".dbf", kLockByte, 1},
    {"index, index byte", ".cdx", kLockByte, 1},
};

#ifdef _WIN32

// Whether this process could take the signal now (and lets go at once).
bool CanTake(const std::string& path, const Signal& s) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | (s.length == 0 ? GENERIC_WRITE : 0),
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError()) << s.what;
    return false;
  }
  bool free = true;
  if (s.length != 0) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(s.offset);
    free = LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
    if (free) UnlockFileEx(h, 0, 1, 0, &at);
  }
  CloseHandle(h);
  return free;
}

// Holds the signal as an engine would, until destroyed.
class Holder {
 public:
  Holder(const std::string& path, const Signal& s) {
    // An engine's exclusive open shares reading only.
    handle_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                          s.length == 0 ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, handle_);
    if (s.length != 0) {
      OVERLAPPED at = {};
      at.Offset = static_cast<DWORD>(s.offset);
      EXPECT_TRUE(LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
    }
  }
  ~Holder() { CloseHandle(handle_); }

 private:
  HANDLE handle_;
};

#else

struct flock WriteLock(const Signal& s) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(s.offset);
  lock.l_len = static_cast<off_t>(s.length);
  return lock;
}

bool CanTake(const std::string& path, const Signal& s) {
  int fd = open(path.c_str(), O_RDWR);
  EXPECT_GE(fd, 0);
  bool free = true;
  if (s.length == 0) {
    free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!free) {
      EXPECT_EQ(EWOULDBLOCK, errno);
    }
  } else {
    // Asked as an engine with classic locks asks.
    struct flock lock = WriteLock(s);
    EXPECT_EQ(0, fcntl(fd, F_GETLK, &lock));
    free = lock.l_type == F_UNLCK;
  }
  close(fd);
  return free;
}

class Holder {
 public:
  Holder(const std::string& path, const Signal& s) : fd_(open(path.c_str(), O_RDWR)) {
    EXPECT_GE(fd_, 0);
    if (s.length == 0) {
      // An engine's shared open.
      EXPECT_EQ(0, flock(fd_, LOCK_SH | LOCK_NB));
    } else {
      struct flock lock = WriteLock(s);
      EXPECT_EQ(0, fcntl(fd_, F_SETLK, &lock));
    }
  }
  ~Holder() { close(fd_); }

 private:
  int fd_;
};

#endif

TEST(WriterSignals, AnotherProcessSeesEverySignalWhileTheWriterHoldsTheTable) {
  ScratchDir dir;
  const std::string name = dir / "T";
  MakeTable(name);
  const uint32_t counter = ChangeCounter(name + ".cdx");
  for (const Signal& s : kSignals) EXPECT_TRUE(CanTake(name + s.ext, s)) << s.what;
  EXPECT_FALSE(InUse(name));

  Child writer({"hold", name, dir / "ready", dir / "release"});
  ASSERT_EQ("1", AwaitFile(dir / "ready"));
  for (const Signal& s : kSignals) EXPECT_FALSE(CanTake(name + s.ext, s)) << s.what;
  EXPECT_TRUE(InUse(name));
  {
    // Readers are let in, and take nothing.
    CXDataBaseL reader;
    reader.SetTableName(name.c_str());
    ASSERT_EQ(1u, reader.OpenTable());
    EXPECT_EQ(1u, reader.GoTop());
  }
  WriteFile(dir / "release", "");
  ASSERT_EQ(0, writer.Join().exit_code);

  for (const Signal& s : kSignals)
    EXPECT_TRUE(CanTake(name + s.ext, s)) << s.what << " after close";
  EXPECT_FALSE(InUse(name));
  EXPECT_EQ(counter + 1, ChangeCounter(name + ".cdx"));
}

TEST(WriterSignals, AWriterFacingAnyHeldSignalFailsAfterTheBoundAndWritesNothing) {
  ScratchDir dir;
  const std::string name = dir / "T";
  MakeTable(name);
  const std::string dbf = ReadFile(name + ".dbf");
  const std::string cdx = ReadFile(name + ".cdx");
  for (const Signal& s : kSignals) {
    for (const char* op : {"add", "zap", "create"}) {
      SCOPED_TRACE(std::string(s.what) + ", " + op);
      {
        Holder held(name + s.ext, s);
        ProcessResult r = RunChild({"try", name, "300", op});
        ASSERT_EQ(0, r.exit_code) << r.err;
        unsigned long result = 9, code = 0;
        long long ms = 0;
        ASSERT_EQ(3, std::sscanf(r.out.c_str(), "%lu %lu %lld", &result, &code, &ms)) << r.out;
        EXPECT_EQ(0u, result);
        EXPECT_EQ(orvanel::system_error::kSharingViolation, code);
        // The child's clock moves only by the writer's pauses of 10 ms.
        EXPECT_GE(ms, 300) << "gave up before the bound";
        EXPECT_LT(ms, 310) << "waited past the bound";
        EXPECT_EQ(dbf, ReadFile(name + ".dbf"));
        EXPECT_EQ(cdx, ReadFile(name + ".cdx"));
      }
    }
  }
  // With nothing held, the same attempt goes through.
  ProcessResult r = RunChild({"try", name, "300", "add"});
  EXPECT_EQ(0u, r.out.rfind("1 0 ", 0)) << r.out;
}

// The system lets go of what a process held when it ends, however it ends.
TEST(WriterSignals, AWriterThatEndsHoldingTheTableLeavesNoSignal) {
  ScratchDir dir;
  const std::string name = dir / "T";
  MakeTable(name);
  ASSERT_EQ(7, RunChild({"die", name}).exit_code);
  EXPECT_FALSE(InUse(name));
  for (const Signal& s : kSignals) EXPECT_TRUE(CanTake(name + s.ext, s)) << s.what;
  ProcessResult r = RunChild({"try", name, "0", "add"});
  EXPECT_EQ(0u, r.out.rfind("1 0 ", 0)) << r.out;
}

#ifndef _WIN32

TEST(WriterSignals, AKilledWritersSignalsAreGone) {
  ScratchDir dir;
  const std::string name = dir / "T";
  MakeTable(name);
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    char ok = db.OpenTable() == 1 && db.AddRecord() == 1 ? 1 : 0;
    if (write(fds[1], &ok, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  close(fds[1]);
  char ok = 0;
  ASSERT_EQ(1, read(fds[0], &ok, 1));
  close(fds[0]);
  ASSERT_EQ(1, ok);
  EXPECT_TRUE(InUse(name));
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_FALSE(InUse(name));
  for (const Signal& s : kSignals) EXPECT_TRUE(CanTake(name + s.ext, s)) << s.what;
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  ASSERT_EQ(1u, db.OpenTable());
  // The next writer goes ahead at once: with no wait allowed, it gets the
  // table on its first attempt or not at all.
  orvanel::File::SetExclusiveWait(0);
  EXPECT_EQ(1u, db.AddRecord());
  orvanel::File::SetExclusiveWait(kDefaultExclusiveWait);
}

#endif

}  // namespace
}  // namespace orvanel_test
