/*
 * Runs the packaging programs as child processes and reads this process's memory figures from
 * Linux's /proc. The Pack functions build argument vectors and pass them to RunTool, which blocks
 * until the child ends. Where a package takes several programs, a later one starts only after the
 * one before exited with 0, because it reads that one's output file.
 */
#include "support/bench_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace fs = std::filesystem;

namespace orvanel_bench {

namespace {

// A "Vm...:  N kB" line of /proc/self/status.
long StatusKib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The colon is part of the match, so a longer key with the same start is passed over. strtol
    // skips the blanks and stops before "kB".
    if (line.compare(0, key.size() + 1, key + ":") == 0) {
      return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    }
  }
  return -1;
}

}  // namespace

fs::path ProgramDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

int RunTool(const std::vector<std::string>& argv, const fs::path& cwd, const fs::path& stdout_path,
            long* peak_kib) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Actions run in the order added: the output file is opened before the directory changes, so a
  // relative stdout_path counts from the caller's directory.
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = 0;
  // Kept when the spawn fails; WIFEXITED is false for -1, so the function then returns -1.
  int status = -1;
  struct rusage usage {};
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    // wait4 reports the usage of this child, where RUSAGE_CHILDREN would give the largest peak of
    // all children waited for so far.
    wait4(pid, &status, 0, &usage);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (peak_kib != nullptr) *peak_kib = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long ResidentKib() { return StatusKib("VmRSS"); }

long PeakResidentKib() { return StatusKib("VmHWM"); }

bool ResetPeakResident() {
  // Linux sets the peak back to the current resident set when "5" is
  // written here.
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  // The write is buffered, so a refusal by the kernel may show only once the file is closed.
  clear.close();
  return clear.good();
}

bool PackWithOurTools(const fs::path& pkzip, const fs::path& zip2exe, const fs::path& dir,
                      const std::string& name) {
  return RunTool({pkzip.string(), "-u", name + ".zip", "*.*"}, dir) == 0 &&
         RunTool({zip2exe.string(), name}, dir) == 0;
}

bool PackWith7Zip(const fs::path& dir, const std::string& name,
                  const std::vector<std::string>& files) {
  std::vector<std::string> argv = {"/usr/bin/7zz", "a", "-mx9", "-bd", "-bso0", name + ".7z"};
  argv.insert(argv.end(), files.begin(), files.end());
  return RunTool(argv, dir) == 0;
}

bool PackWithInfoZip(const fs::path& dir, const std::string& name,
                     const std::vector<std::string>& files, long* peak_kib) {
  const std::string archive = name + ".zip";
  const std::string program = name + ".exe";
  std::vector<std::string> zip = {"/usr/bin/zip", "-q", "-9", archive};
  zip.insert(zip.end(), files.begin(), files.end());
  // A step that is not reached leaves its 0. The programs run one after another, so their peaks
  // are not summed.
  long peaks[3] = {0, 0, 0};
  const bool ok =
      RunTool(zip, dir, "/dev/null", &peaks[0]) == 0 &&
      RunTool({"/bin/cat", "/usr/bin/unzipsfx", archive}, dir, dir / program, &peaks[1]) == 0 &&
      RunTool({"/usr/bin/zip", "-qA", program}, dir, "/dev/null", &peaks[2]) == 0;
  if (peak_kib != nullptr) *peak_kib = *std::max_element(std::begin(peaks), std::end(peaks));
  return ok;
}

}  // namespace orvanel_bench
