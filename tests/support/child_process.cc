/*
 * Runs another program to its end and gives back its exit code with the text it wrote. RunProgram
 * points the child's output and error streams at two files, has the platform's Spawn start the
 * program and wait for it, and only then reads the files, so a child that writes a lot never
 * blocks on a full pipe. RunShellCommand instead reads a pipe from the shell while the command
 * runs.
 */
#include "support/child_process.h"

#include <cstdio>
#include <filesystem>

#include "support/test_support.h"

#ifdef _WIN32
#include <windows.h>

#include "orvanel/program_start.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace orvanel_test {

namespace {

#ifdef _WIN32

// Quotes one argument so that the C runtime's parser gives it back as is.
std::wstring Quote(const std::wstring& arg) {
  std::wstring q = L"\"";
  // Length of the run of backslashes not yet written, since the character that ends the run
  // decides how many go out. In a\"b the run is 1, so 1 * 2 + 1 = 3 backslashes precede the quote.
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; others
    // stand as they are.
    q.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    q.push_back(c);
  }
  q.append(backslashes * 2, L'\\');
  q.push_back(L'"');
  return q;
}

// The handle is inheritable, as a child's standard stream must be. Writing empties an existing
// file, while reading needs one that exists.
HANDLE OpenInherited(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(fs::u8path(path).wstring().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
          const std::string& in, const std::string& out, const std::string& err) {
  std::wstring line = Quote(fs::u8path(program).wstring());
  for (const std::string& a : args) line += L" " + Quote(fs::u8path(a).wstring());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = OpenInherited(in.empty() ? "NUL" : in, false);
  startup.hStdOutput = OpenInherited(out, true);
  startup.hStdError = OpenInherited(err, true);
  PROCESS_INFORMATION process{};
  // Kept in a variable because each start attempt uses a pointer into it.
  const std::wstring wide_cwd = fs::u8path(cwd).wstring();
  // Made again when Wine cuts the start short, as the library's own
  // starts are (orvanel/program_start.h).
  const unsigned long started = orvanel_maintenance::StartProgram([&]() -> unsigned long {
    std::wstring writable = line;  // CreateProcessW may write into it
    if (CreateProcessW(nullptr, &writable[0], nullptr, nullptr, TRUE, 0, nullptr,
                       cwd.empty() ? nullptr : wide_cwd.c_str(), &startup, &process)) {
      return 0;
    }
    return GetLastError();
  });
  // The child has its own inherited copies, so these are closed whether or not it started.
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  if (started != 0) return -1;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return static_cast<int>(code);
}

#else

int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
          const std::string& in, const std::string& out, const std::string& err) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened without O_CREAT: a named input file has to exist, or the spawn fails.
  posix_spawn_file_actions_addopen(&actions, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order added, so relative stream paths are resolved before the
  // directory changes.
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // A child ended by a signal has no exit code and gives -1, the same as one that could not start.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

#endif

}  // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const std::string& input) {
  // The output goes to files beside, not inside, the directories under test.
  ScratchDir capture;
  ProcessResult result;
  result.exit_code = Spawn(program, args, cwd, input, capture / "out", capture / "err");
  result.out = ReadFile(capture / "out");
  result.err = ReadFile(capture / "err");
  return result;
}

int RunShellCommand(const std::string& command, std::string* output) {
  output->clear();
#ifdef _WIN32
  (void)command;
  return -1;
#else
  // The redirection is appended to the text, so in a list such as "a; b" it covers b only.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output->append(chunk, got);
  // This is the wait status, not the bare exit code: on Linux an exit with 3 comes back as 768.
  return ::pclose(pipe);
#endif
}

}  // namespace orvanel_test
