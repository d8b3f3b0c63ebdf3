// Running packaging tools from a benchmark: ours (built beside the
// benchmark programs) and Debian's Info-ZIP, the reference we measure
// against. Programs run directly from an argument vector, never through a
// shell, so that a shell's start-up is not part of any figure.

#ifndef ORVANEL_BENCH_SUPPORT_BENCH_TOOLS_H_
#define ORVANEL_BENCH_SUPPORT_BENCH_TOOLS_H_

#include <filesystem>
#include <string>
#include <vector>

namespace orvanel_bench {

// The directory of the running program, where the build leaves the tools.
std::filesystem::path ProgramDir();

// Runs argv[0] (a full path) with argv in `cwd`, its standard output going
// to `stdout_path`, and waits for it. Returns its exit status, -1 when it
// could not be run or did not exit normally. *peak_kib (when not null)
// receives the child's peak resident set in KiB.
int RunTool(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
            const std::filesystem::path& stdout_path = "/dev/null", long* peak_kib = nullptr);

// The resident memory of this process, in KiB: now, and its peak since the
// last ResetPeakResident (or since it started). ResetPeakResident returns
// false where the peak cannot be reset.
long ResidentKib();
long PeakResidentKib();
bool ResetPeakResident();

// Packs every file of `dir` with our tools as packaging runs them
// ("pkzip.exe -u NAME.zip *.*", then "zip2exe.exe NAME"), leaving NAME.zip
// and NAME.exe in `dir`. False when a tool fails.
bool PackWithOurTools(const std::filesystem::path& pkzip, const std::filesystem::path& zip2exe,
                      const std::filesystem::path& dir, const std::string& name);

// Packs `files` of `dir` with Info-ZIP at its smallest into the
// self-extracting NAME.exe: "zip -9 NAME.zip FILES", "cat unzipsfx NAME.zip
// > NAME.exe", "zip -A NAME.exe". False when a step fails. *peak_kib (when
// not null) receives the largest peak resident set of the three programs.
bool PackWithInfoZip(const std::filesystem::path& dir, const std::string& name,
                     const std::vector<std::string>& files, long* peak_kib = nullptr);

// Packs `files` of `dir` into 7-Zip's own format at its smallest, NAME.7z
// ("7zz a -mx9"): the reference of the smallest file a user could pick.
bool PackWith7Zip(const std::filesystem::path& dir, const std::string& name,
                  const std::vector<std::string>& files);

}  // namespace orvanel_bench

#endif  // ORVANEL_BENCH_SUPPORT_BENCH_TOOLS_H_
