/*
 * Runs programs, makes scratch directories and cleans up when a signal ends the process, all by
 * posix and Linux calls. Registered paths sit in the fixed table g_registered, which normal code
 * changes with the signals blocked and the signal handler reads. OnSignal records the signal while
 * g_held is above zero; otherwise it removes the registered paths and ends the process. Functions
 * reached from the handler must keep to system calls and fixed storage. A scratch directory counts
 * as alive while its flock is held, which is how RemoveDeadScratchDirs tells leftovers from
 * directories in use.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <system_error>
#include <vector>

#include "base/failure.h"
#include "base/host.h"
#include "base/host_interrupts.h"
#include "base/paths.h"
#include "fsbase/interrupt.h"

extern char** environ;

namespace orvanel_cli {

void WriteText(std::FILE* stream, const std::string& utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

bool BuiltForWindows() { return false; }

fs::path ProgramDir() {
  std::error_code error;
  // The link names the running executable itself, however it was started; when it cannot be read,
  // the current directory stands in.
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path() : self.parent_path();
}

int RunProgram(const fs::path& program, const fs::path& dir, std::string* error) {
  // posix_spawn starts the child in our current directory.
  CurrentDirectory current;
  // From here a relative program path is resolved against dir, not the caller's directory. A dir
  // that cannot be entered throws a Failure instead of returning -1.
  current.Enter(dir);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns its error number and need not set errno, so the text is made from the
  // returned value.
  int started = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
  if (started != 0) {
    *error = std::strerror(started);
    return -1;
  }
  int status = 0;
  // A signal may break off the wait while the child still runs; only other errors give up.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *error = std::strerror(errno);
      return -1;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  *error = "ended by signal " + std::to_string(WTERMSIG(status));
  // Follows the shells' convention: a child killed by signal 9 gives 137.
  return 128 + WTERMSIG(status);
}

void MakeRunnable(const fs::path& program) {
  std::error_code error;
  // Adds the execute bits and keeps the others. A failure is not reported here.
  fs::permissions(program, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, error);
}

namespace {

// What is removed when the process is ended from outside, in fixed
// storage: a signal handler may not allocate.
struct Registered {
  volatile std::sig_atomic_t used;
  Made what;
  unsigned long order;  // newest removed first
  char path[4096];
  ino_t known[256];  // kNewNames: what was there before
  size_t known_count;
};

Registered g_registered[16];
unsigned long g_order = 0;
// The number of InterruptsHeld alive; OnSignal reads it to choose between recording a signal and
// ending.
volatile std::sig_atomic_t g_held = 0;
int g_demo_slot = -1;

// SIGPIPE is left out because it is handled only while RemoveOnInterrupt has a directory.
constexpr int kEnds[] = {SIGINT, SIGTERM, SIGHUP};

// Signals are blocked while the registrations change, so that the handler
// never reads half of one.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigemptyset(&all);
    for (int signal_number : kEnds) sigaddset(&all, signal_number);
    sigaddset(&all, SIGPIPE);
    // The former mask is saved and put back, so a signal the caller had blocked already stays
    // blocked afterwards.
    sigprocmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};

// The record that the getdents64 system call writes. Records vary in length: d_reclen leads to the
// next one, and the NUL-terminated name runs on past the one declared char.
struct LinuxDirent64 {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

bool IsDotOrDotDot(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Empties the directory open as `fd` and closes it, with calls a signal
// handler may make (no allocation, no stdio, no locks); links are removed,
// never followed.
void EmptyDirectory(int fd, int depth) {
  alignas(8) char buffer[4096];
  // Removing entries while reading can make the listing skip some, so passes repeat from the start
  // until one removes nothing. What cannot be removed does not count, and so cannot keep the loop
  // going.
  for (bool removed = true; removed;) {
    removed = false;
    lseek(fd, 0, SEEK_SET);
    long got;
    while ((got = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (IsDotOrDotDot(name)) continue;
        // Files and links go at this call; it fails on a directory, which is then opened and
        // emptied below.
        if (unlinkat(fd, name, 0) == 0) {
          removed = true;
          continue;
        }
        // Bounds the stack and the descriptors in use, since each level has its own buffer and
        // open directory. The top is depth 0; at depth 17 files still go but subdirectories stay.
        if (depth > 16) continue;
        int child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        EmptyDirectory(child, depth + 1);
        // The removal must stand before the "||": the other way round, an earlier success would
        // skip the call.
        removed = unlinkat(fd, name, AT_REMOVEDIR) == 0 || removed;
      }
    }
  }
  close(fd);
}

void RemoveTree(const char* path) {
  // O_NOFOLLOW makes the open fail when path is itself a link, so nothing behind a link is
  // touched.
  int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  EmptyDirectory(fd, 0);
  rmdir(path);
}

// The names beginning ".orvanel-new-" in `dir` that `known` does not hold.
void RemoveNewNames(const Registered& r) {
  int fd = open(r.path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  alignas(8) char buffer[4096];
  long got;
  while ((got = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
      at += entry->d_reclen;
      // 13 is the length of ".orvanel-new-".
      if (std::strncmp(entry->d_name, ".orvanel-new-", 13) != 0) continue;
      bool known = false;
      // Entries are matched by inode number, which fits a fixed array where names would not.
      for (size_t i = 0; i < r.known_count && !known; ++i) known = r.known[i] == entry->d_ino;
      if (!known) unlinkat(fd, entry->d_name, 0);
    }
  }
  close(fd);
}

// Removes what is registered, newest first; safe in a signal handler.
void RemoveRegistered() {
  for (;;) {
    Registered* newest = nullptr;
    for (Registered& r : g_registered) {
      // With orders 3, 5 and 4 registered, 5 goes first, then 4, then 3. A file registered after
      // its directory is thus gone before rmdir needs that directory empty.
      if (r.used && (newest == nullptr || r.order > newest->order)) newest = &r;
    }
    if (newest == nullptr) return;
    switch (newest->what) {
      case Made::kTree:
        RemoveTree(newest->path);
        break;
      case Made::kEmptyDir:
        rmdir(newest->path);
        break;
      case Made::kFile:
        unlink(newest->path);
        break;
      case Made::kNewNames:
        RemoveNewNames(*newest);
        break;
    }
    // Cleared only after the removal; this also moves the search on to the next newest and finally
    // ends it.
    newest->used = 0;
  }
}

void OnSignal(int signal_number) {
  // SIGPIPE is not held off: it cleans up and ends the process even while a holder is alive.
  if (g_held > 0 && signal_number != SIGPIPE) {
    orvanel::fsbase::RequestEnd(signal_number);
    return;
  }
  RemoveRegistered();
  orvanel::fsbase::RequestEnd(signal_number);
  orvanel::fsbase::EndAsRequested();
}

void Install(int signal_number, bool handled) {
  struct sigaction action = {};
  action.sa_handler = handled ? OnSignal : SIG_DFL;
  sigemptyset(&action.sa_mask);
  // The ends are blocked while the handler runs, so a second signal cannot start another removal
  // in the middle of the first.
  for (int end : kEnds) sigaddset(&action.sa_mask, end);
  sigaddset(&action.sa_mask, SIGPIPE);
  // A held signal returns to the interrupted work, so system calls that can be restarted go on
  // instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

// The path is stored as given and used when the signal comes, so a relative one would then be
// resolved against whatever directory is current. A path of up to 4095 bytes fits with its NUL; a
// longer one, an empty one or a full table gives -1.
int RegisterRemoval(const fs::path& path, Made what) {
  const std::string text = path.string();
  if (text.empty() || text.size() >= sizeof g_registered[0].path) return -1;
  SignalsBlocked blocked;
  for (int slot = 0; slot < static_cast<int>(std::size(g_registered)); ++slot) {
    Registered& r = g_registered[slot];
    if (r.used) continue;
    r.what = what;
    r.order = ++g_order;
    std::memcpy(r.path, text.c_str(), text.size() + 1);
    r.known_count = 0;
    if (what == Made::kNewNames) {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(path, error)) {
        struct stat st;
        if (r.known_count < std::size(r.known) && lstat(entry.path().c_str(), &st) == 0) {
          r.known[r.known_count++] = st.st_ino;
        }
      }
    }
    // Set last, once the other fields are filled, since it is what makes the slot count as
    // registered.
    r.used = 1;
    return slot;
  }
  return -1;
}

void UnregisterRemoval(int slot) {
  // A registration that failed or was released has the handle -1 and needs nothing undone.
  if (slot < 0) return;
  SignalsBlocked blocked;
  g_registered[slot].used = 0;
}

int ChangeHolders(int by) { return g_held += by; }

void HandleInterrupts() {
  for (int signal_number : kEnds) Install(signal_number, true);
}

void EndIfInterrupted() {
  // The holders are not consulted, so a call made while ends are held off also ends the process if
  // one was recorded.
  if (!Interrupted()) return;
  // Keeps OnSignal from walking the same table while it is being cleared here.
  SignalsBlocked blocked;
  RemoveRegistered();
  orvanel::fsbase::EndAsRequested();
}

void RemoveOnInterrupt(const fs::path& dir) {
  // The earlier directory gives up its slot first, so at most one is registered through here.
  UnregisterRemoval(g_demo_slot);
  g_demo_slot = dir.empty() ? -1 : RegisterRemoval(dir, Made::kTree);
  // An empty path gives SIGPIPE its default action back.
  Install(SIGPIPE, !dir.empty());
  if (!dir.empty()) HandleInterrupts();
}

fs::path MakeLockedScratchDir(const fs::path& parent, const std::string& prefix) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[12];
    if (getentropy(random, sizeof random) != 0) break;
    std::string name = prefix;
    // Each random byte picks one of the 36 characters, which makes a suffix of 12.
    for (unsigned char c : random) name += kLetters[c % (sizeof kLetters - 1)];
    const fs::path dir = parent / name;
    if (mkdir(dir.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      Failed("cannot create a directory in " + PathText(parent) + ": " + std::strerror(errno));
    }
    // Locked at once; a cleaner that took the lock first removes the
    // directory, which is then no longer where it was made: another name.
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, there;
    // No links left means the directory was removed between the open and the lock. The comparison
    // of inode and device catches another directory standing under the same name.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &held) != 0 || held.st_nlink == 0 ||
        lstat(dir.c_str(), &there) != 0 || there.st_ino != held.st_ino ||
        there.st_dev != held.st_dev) {
      close(fd);
      continue;
    }
    // The descriptor stays open, and the lock held, until the process ends.
    return dir;
  }
  Failed("cannot create a directory in " + PathText(parent));
}

void RemoveDeadScratchDirs(const fs::path& parent, const std::string& prefix) {
  const int parent_fd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) return;
  // The names are collected first, so that the removals below do not disturb the listing.
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(parent, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  for (const std::string& name : names) {
    // Opened relative to parent_fd, so the names keep meaning the same parent even if its path is
    // changed meanwhile.
    const int fd = openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, there;
    // Not ours, or alive, or gone meanwhile: left alone.
    if (fstat(fd, &held) != 0 || held.st_uid != geteuid() || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        fstatat(parent_fd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        there.st_ino != held.st_ino || there.st_dev != held.st_dev) {
      close(fd);
      continue;
    }
    // EmptyDirectory closes the descriptor it is given. The duplicate shares the lock, so fd keeps
    // holding it until the directory itself is gone and other cleaners stay away.
    const int contents = dup(fd);
    if (contents >= 0) EmptyDirectory(contents, 0);
    unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR);
    close(fd);
  }
  close(parent_fd);
}

}  // namespace orvanel_cli
