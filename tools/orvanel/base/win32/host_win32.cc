#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <system_error>
#include <vector>

#include "base/failure.h"
#include "base/host.h"
#include "base/host_interrupts.h"
#include "base/paths.h"
#include "fsbase/interrupt.h"
#include "fsbase/win32/wide_text.h"
#include "orvanel/program_start.h"

namespace orvanel_cli {

namespace fs = std::filesystem;

void WriteText(std::FILE* stream, const std::string& utf8) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) && !utf8.empty() &&
      utf8.size() < 0x7FFFFFFF) {
    size_t wide_size = 0;
    wchar_t* wide = orvanel::fsbase::WideFromUtf8(utf8.data(), utf8.size(),
                                                  orvanel::fsbase::Invalid::kReplace, &wide_size);
    bool shown = false;
    if (wide != nullptr && wide_size > 0) {
      // What went through the C stream before must reach the console first.
      std::fflush(stream);
      DWORD written = 0;
      shown = WriteConsoleW(handle, wide, static_cast<DWORD>(wide_size), &written, nullptr) != 0;
    }
    std::free(wide);
    if (shown) return;
  }
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

bool BuiltForWindows() { return true; }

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
  // Made again when the system cuts the start short, as the library's are.
  const unsigned long started = orvanel_maintenance::StartProgram([&]() -> unsigned long {
    std::wstring line = command;  // CreateProcessW may write into it
    if (CreateProcessW(program.wstring().c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       dir.wstring().c_str(), &startup, &process)) {
      return 0;
    }
    return GetLastError();
  });
  if (started != 0) {
    *error = "system error " + std::to_string(started);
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

// What is removed when the process is ended from outside. The console's
// events arrive on a thread of their own, which may use the heap as any
// code does; the main thread goes on meanwhile, so that what it makes in a
// registered directory after the removal may stay (check and repair name
// and remove what is left).
struct Registered {
  fs::path path;
  Made what;
  std::vector<fs::path> known;  // kNewNames: what was there before
};

std::mutex g_mutex;
std::map<int, Registered> g_registered;  // by registration, oldest first
int g_next = 0;
std::atomic<int> g_held{0};
int g_demo_slot = -1;

bool BeginsNew(const fs::path& name) { return name.wstring().rfind(L".orvanel-new-", 0) == 0; }

void RemoveRegistered() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto it = g_registered.rbegin(); it != g_registered.rend(); ++it) {
    const Registered& r = it->second;
    std::error_code error;
    switch (r.what) {
      case Made::kTree:
        fs::remove_all(r.path, error);
        break;
      case Made::kEmptyDir:
      case Made::kFile:
        fs::remove(r.path, error);
        break;
      case Made::kNewNames:
        for (const auto& entry : fs::directory_iterator(r.path, error)) {
          const fs::path name = entry.path().filename();
          if (BeginsNew(name) && std::find(r.known.begin(), r.known.end(), name) == r.known.end()) {
            fs::remove(entry.path(), error);
          }
        }
        break;
    }
  }
  g_registered.clear();
}

// Held, the main thread ends the process once it has undone its work;
// else what is registered goes now and the default handler ends it.
BOOL WINAPI OnEvent(DWORD event) {
  orvanel::fsbase::RequestEnd(event == CTRL_BREAK_EVENT ? SIGBREAK : SIGINT);
  if (g_held > 0) Sleep(INFINITE);
  RemoveRegistered();
  return FALSE;
}

}  // namespace

int RegisterRemoval(const fs::path& path, Made what) {
  Registered r{path, what, {}};
  std::error_code error;
  if (what == Made::kNewNames) {
    for (const auto& entry : fs::directory_iterator(path, error)) {
      r.known.push_back(entry.path().filename());
    }
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  g_registered[g_next] = r;
  return g_next++;
}

void UnregisterRemoval(int slot) {
  if (slot < 0) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_registered.erase(slot);
}

int ChangeHolders(int by) { return g_held += by; }

namespace {

fs::path LockOf(const fs::path& dir) { return fs::path(dir.wstring() + L".lock"); }

}  // namespace

void HandleInterrupts() {
  static bool installed = SetConsoleCtrlHandler(OnEvent, TRUE) != 0;
  (void)installed;
}

void EndIfInterrupted() {
  if (!Interrupted()) return;
  RemoveRegistered();
  orvanel::fsbase::EndAsRequested();
}

void RemoveOnInterrupt(const fs::path& dir) {
  UnregisterRemoval(g_demo_slot);
  g_demo_slot = dir.empty() ? -1 : RegisterRemoval(dir, Made::kTree);
  HandleInterrupts();
}

// The lock is a file beside the directory, made before it and open without
// sharing until the process ends, when the system deletes it.
fs::path MakeLockedScratchDir(const fs::path& parent, const std::string& prefix) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 12; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    const fs::path dir = parent / name;
    HANDLE lock =
        CreateFileW(LockOf(dir).wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock == INVALID_HANDLE_VALUE) continue;
    std::error_code error;
    if (fs::create_directory(dir, error)) return dir;  // the lock stays open
    CloseHandle(lock);
    if (error) Failed("cannot create a directory in " + PathText(parent) + ": " + error.message());
  }
  Failed("cannot create a directory in " + PathText(parent));
}

void RemoveDeadScratchDirs(const fs::path& parent, const std::string& prefix) {
  std::error_code error;
  std::vector<fs::path> dead;
  for (const auto& entry : fs::directory_iterator(parent, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) != 0 || !entry.is_directory(error) || entry.is_symlink(error)) {
      continue;
    }
    HANDLE lock = CreateFileW(LockOf(entry.path()).wstring().c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (lock != INVALID_HANDLE_VALUE) {
      CloseHandle(lock);  // left by a process that could not delete it
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      continue;  // held: its run is alive
    }
    dead.push_back(entry.path());
  }
  for (const fs::path& dir : dead) {
    fs::remove_all(dir, error);
    fs::remove(LockOf(dir), error);
  }
}

}  // namespace orvanel_cli
