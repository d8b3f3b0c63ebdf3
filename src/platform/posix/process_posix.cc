#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_error.h"
#include "platform/posix/posix_path.h"
#include "platform/system_calls.h"
#include "platform/system_error.h"

extern char** environ;

namespace orvanel {

namespace {

// Why a program could not be started, in the codes CreateProcess gives: it
// reports a missing program as 2 also when its directory is missing.
unsigned long StartError(int error) {
  if (error == ENOENT || error == ENOTDIR) return system_error::kFileNotFound;
  return WindowsErrorFromErrno(error);
}

}  // namespace

unsigned long RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                         int* exit_status) {
  std::string native = NativePath(path.c_str());
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(native.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  // posix_spawn (not posix_spawnp: the path is never searched) runs no
  // shell. glibc reports a failed exec through its result, so a missing or
  // non-executable program is told apart from one that ran and failed.
  pid_t child = 0;
  int error = ::posix_spawn(&child, native.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) return StartError(error);

  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (exit_status != nullptr) {
    if (waited < 0) {
      *exit_status = -1;  // reaped elsewhere (SIGCHLD ignored): it ran, its status is lost
    } else if (WIFEXITED(status)) {
      *exit_status = WEXITSTATUS(status);
    } else {
      *exit_status = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
  }
  return 0;
}

}  // namespace orvanel
