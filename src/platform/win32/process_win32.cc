#include <windows.h>

#include "orvanel/program_start.h"
#include "platform/system_calls.h"

namespace orvanel {

unsigned long RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                         int* exit_status) {
  std::string command = "\"" + path + "\"";
  for (const std::string& argument : arguments) command += " " + argument;

  // This process's own start-up information with only the hidden window
  // asked for. The reserved fields must be empty: they would hand the child
  // our C runtime's descriptors, which it does not inherit.
  STARTUPINFOA startup;
  ::GetStartupInfoA(&startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  startup.lpReserved = nullptr;
  startup.cbReserved2 = 0;
  startup.lpReserved2 = nullptr;

  PROCESS_INFORMATION process = {};
  const unsigned long started = orvanel_maintenance::StartProgram([&]() -> unsigned long {
    // CreateProcessA may write into the command line it is given: each
    // start gets the line afresh.
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    if (::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                         nullptr, nullptr, &startup, &process)) {
      return 0;
    }
    return ::GetLastError();
  });
  if (started != 0) return started;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  if (exit_status != nullptr) {
    DWORD code = 0;
    *exit_status = ::GetExitCodeProcess(process.hProcess, &code) ? static_cast<int>(code) : -1;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return 0;
}

}  // namespace orvanel
