#include <io.h>
#include <windows.h>

#include <system_error>

#include "host.h"

namespace orvanel_cli {

namespace fs = std::filesystem;

void WriteText(std::FILE* stream, const std::string& utf8) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) && !utf8.empty() &&
      utf8.size() < 0x7FFFFFFF) {
    const int size = static_cast<int>(utf8.size());
    const int wide_size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(wide_size), L'\0');
    if (wide_size > 0 &&
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), wide_size) == wide_size) {
      // What went through the C stream before must reach the console first.
      std::fflush(stream);
      DWORD written = 0;
      if (WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) {
        return;
      }
    }
  }
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

fs::path ProgramDir() {
  wchar_t buffer[MAX_PATH * 4];
  DWORD length = GetModuleFileNameW(nullptr, buffer, sizeof buffer / sizeof buffer[0]);
  if (length == 0 || length >= sizeof buffer / sizeof buffer[0]) return fs::current_path();
  return fs::path(buffer).parent_path();
}

int RunProgram(const fs::path& program, const fs::path& dir, std::string* error) {
  std::wstring command = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.wstring().c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, dir.wstring().c_str(), &startup, &process)) {
    *error = "system error " + std::to_string(GetLastError());
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

void MakeRunnable(const fs::path&) {}

namespace {

fs::path g_remove_on_signal;

// Runs on a thread of its own, so it may remove the tree as any code does;
// returning FALSE lets the default handler end the process.
BOOL WINAPI RemoveAndEnd(DWORD) {
  std::error_code error;
  if (!g_remove_on_signal.empty()) fs::remove_all(g_remove_on_signal, error);
  return FALSE;
}

}  // namespace

// The path is set before the handler is installed and not changed while a
// command runs, so the handler's thread reads a settled value.
void RemoveOnInterrupt(const fs::path& dir) {
  g_remove_on_signal = dir;
  static bool installed = SetConsoleCtrlHandler(RemoveAndEnd, TRUE) != 0;
  (void)installed;
}

}  // namespace orvanel_cli
