/*
 * Does the host's work on Linux: writing output, finding the program's own directory, running a
 * child and removing a directory tree when a signal ends the process. For the last,
 * RemoveOnInterrupt stores a path and installs RemoveAndEnd, which empties the tree through
 * EmptyDirectory and then lets the signal take its default effect. The stored path is shared with
 * the handler, so it is changed only while the signals have their default action.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <system_error>

#include "host.h"
#include "paths.h"

// POSIX leaves it to the program to declare environ.
extern char** environ;

namespace orvanel_cli {

void WriteText(std::FILE* stream, const std::string& utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

fs::path ProgramDir() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  // If the link cannot be read, the current directory stands in.
  return error ? fs::current_path() : self.parent_path();
}

// Returns the child's own status, or 128 plus the signal that ended it, with *error set as well:
// signal 9 gives 137.
int RunProgram(const fs::path& program, const fs::path& dir, std::string* error) {
  // posix_spawn starts the child in our current directory.
  CurrentDirectory current;
  // This comes before the spawn, so a relative `program` is looked up from `dir`.
  current.Enter(dir);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself, hence strerror(started) and not errno.
  int started = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
  if (started != 0) {
    *error = std::strerror(started);
    return -1;
  }
  int status = 0;
  // A signal handled during the wait gives EINTR; giving up then would leave the child running and
  // its status uncollected.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *error = std::strerror(errno);
      return -1;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  *error = "ended by signal " + std::to_string(WTERMSIG(status));
  return 128 + WTERMSIG(status);
}

void MakeRunnable(const fs::path& program) {
  std::error_code error;
  fs::permissions(program, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, error);
}

namespace {

// The tree removed by the signal handler: a fixed buffer, since a handler
// may not allocate.
char g_remove_on_signal[4096];

// Mirrors the record that getdents64 fills in. d_name runs on past its declared size, so records
// are stepped by d_reclen, not by sizeof.
struct LinuxDirent64 {
  uint64_t d_ino;
  int64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

// Empties the directory open as `fd` and closes it, with calls a signal
// handler may make (no allocation, no stdio, no locks); links are removed,
// never followed.
void EmptyDirectory(int fd, int depth) {
  alignas(8) char buffer[4096];
  // Removing entries while reading a directory can make the reading skip some, so it starts over
  // until a pass removes nothing.
  for (bool removed = true; removed;) {
    removed = false;
    lseek(fd, 0, SEEK_SET);
    long got;
    while ((got = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        // This removes files and links themselves; a directory makes it fail and is handled below.
        if (unlinkat(fd, name, 0) == 0) {
          removed = true;
          continue;
        }
        // Each level puts a 4096-byte buffer on the stack. With the top at depth 0, levels 0 to 17
        // are read and nothing deeper.
        if (depth > 16) continue;
        int child = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        EmptyDirectory(child, depth + 1);
        removed = unlinkat(fd, name, AT_REMOVEDIR) == 0 || removed;
      }
    }
  }
  close(fd);
}

void RemoveAndEnd(int signal_number) {
  if (g_remove_on_signal[0] != '\0') {
    int fd = open(g_remove_on_signal, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      EmptyDirectory(fd, 0);
      rmdir(g_remove_on_signal);
    }
  }
  // The signal is blocked while its handler runs, so the raised one is delivered on return and
  // ends the process with the default action.
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

void RemoveOnInterrupt(const fs::path& dir) {
  const std::string text = dir.string();
  if (text.size() >= sizeof g_remove_on_signal) return;
  // With the default actions back in place, no handler can read a half-copied path.
  for (int signal_number : {SIGINT, SIGTERM, SIGPIPE}) std::signal(signal_number, SIG_DFL);
  std::memcpy(g_remove_on_signal, text.c_str(), text.size() + 1);
  if (text.empty()) return;
  struct sigaction action = {};
  action.sa_handler = RemoveAndEnd;
  sigemptyset(&action.sa_mask);
  // Blocking all three keeps a second signal from starting another removal inside the first.
  for (int signal_number : {SIGINT, SIGTERM, SIGPIPE}) sigaddset(&action.sa_mask, signal_number);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGPIPE}) sigaction(signal_number, &action, nullptr);
}

}  // namespace orvanel_cli
