#include <windows.h>

#include "host.h"

namespace orvanel_cli {

namespace fs = std::filesystem;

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

}  // namespace orvanel_cli
