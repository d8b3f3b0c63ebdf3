#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "host.h"
#include "paths.h"

extern char** environ;

namespace orvanel_cli {

void WriteText(std::FILE* stream, const std::string& utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

fs::path ProgramDir() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path() : self.parent_path();
}

int RunProgram(const fs::path& program, const fs::path& dir, std::string* error) {
  // posix_spawn starts the child in our current directory.
  CurrentDirectory current;
  current.Enter(dir);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  int started = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
  if (started != 0) {
    *error = std::strerror(started);
    return -1;
  }
  int status = 0;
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

}  // namespace orvanel_cli
