/*
 * Runs a child program to its end and returns its exit code together with what it wrote to
 * standard output and standard error. Each run gets two fresh capture files, which Spawn gives the
 * child as its output streams; they are read and deleted only after the wait is over. With files
 * instead of pipes, the child cannot block on a full pipe while the parent waits. Spawn has one
 * body for Windows and one for POSIX, and both return -1 when the child cannot be started.
 */
#include "process_helper.h"

#include <atomic>
#include <filesystem>

#include "support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace orvanel_test {

namespace {

// Output goes to files beside, not inside, the directories under test.
std::string CapturePath(const char* stream) {
  // The counter separates captures within one process and the process id separates test processes
  // running at once: the first run in process 77 uses 0-77.out and 1-77.err.
  static std::atomic<unsigned> counter{0};
  const fs::path dir = fs::path(BinDir()) / "scratch" / "captures";
  fs::create_directories(dir);
  return (dir / (std::to_string(counter++) + "-" +
#ifdef _WIN32
                 std::to_string(GetCurrentProcessId()) +
#else
                 std::to_string(getpid()) +
#endif
                 "." + stream))
      .generic_string();
}

#ifdef _WIN32

// Quotes one argument so that the C runtime's parser gives it back as is.
std::wstring Quote(const std::wstring& arg) {
  std::wstring q = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes need doubling only in front of a quote: a\"b has one, so 1 * 2 + 1 = 3 are
    // written before the quote, while the one in a\b stays single.
    if (c == L'"') q.append(backslashes * 2 + 1, L'\\');
    else q.append(backslashes, L'\\');
    backslashes = 0;
    q.push_back(c);
  }
  q.append(backslashes * 2, L'\\');
  q.push_back(L'"');
  return q;
}

HANDLE OpenCapture(const std::string& path) {
  // TRUE makes the handle inheritable, without which the child could not write to it.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(fs::u8path(path).wstring().c_str(), GENERIC_WRITE,
                     FILE_SHARE_READ, &sa, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

int Spawn(const std::string& program, const std::vector<std::string>& args,
          const std::string& cwd, const std::string& out_path,
          const std::string& err_path) {
  std::wstring line = Quote(fs::u8path(program).wstring());
  for (const std::string& a : args) line += L" " + Quote(fs::u8path(a).wstring());
  HANDLE out = OpenCapture(out_path);
  HANDLE err = OpenCapture(err_path);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  const std::wstring wcwd = fs::u8path(cwd).wstring();
  // The line is passed as a writable buffer because CreateProcessW may modify it.
  const BOOL started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE,
                                      0, nullptr, wcwd.c_str(), &si, &pi);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return static_cast<int>(code);
}

#else

int Spawn(const std::string& program, const std::vector<std::string>& args,
          const std::string& cwd, const std::string& out_path,
          const std::string& err_path) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Actions run in the order they were added, so the capture files are opened before the directory
  // changes.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                             argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // A child ended by a signal has no exit status and also gives -1.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

#endif

}  // namespace

ProcessResult RunProgram(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::string& cwd) {
  const std::string out_path = CapturePath("out");
  const std::string err_path = CapturePath("err");
  ProcessResult r;
  r.exit_code = Spawn(program, args, cwd, out_path, err_path);
  r.out = ReadFile(out_path);
  r.err = ReadFile(err_path);
  std::error_code ec;
  fs::remove(out_path, ec);
  fs::remove(err_path, ec);
  return r;
}

std::string PkzipPath() { return BinDir() + "/pkzip.exe"; }
std::string Zip2exePath() { return BinDir() + "/zip2exe.exe"; }
std::string ExtractorPath() {
  return BinDir() + (OnWindows() ? "/sfxstub.exe" : "/sfxstub");
}

}  // namespace orvanel_test
