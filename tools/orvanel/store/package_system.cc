#include "store/package_system.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/failure.h"
#include "base/host.h"
#include "base/paths.h"
#include "base/printable.h"
#include "store/catalog_package.h"

namespace orvanel_cli {

namespace {

// The system this command runs on, and makes programs for by default.
const TargetSystem kOwnSystem = BuiltForWindows() ? TargetSystem::kWindows : TargetSystem::kLinux;

// The shipped zip2exe.exe that makes programs for `system`; none when this
// build ships none.
std::optional<fs::path> ShippedZip2exe(TargetSystem system) {
  if (system == kOwnSystem) return ShippedToolsDir() / "zip2exe.exe";
#ifdef ORVANEL_INSTALLED_WINDOWS_TOOLS_DIR
  if (system == TargetSystem::kWindows) {
    // In the build tree bin-windows/ is the tools' directory's sibling, as
    // it is installed.
    const fs::path program_dir = ProgramDir();
    const fs::path dir =
        ShippedToolsDir() == program_dir
            ? program_dir.parent_path() / "bin-windows"
            : (program_dir / ORVANEL_INSTALLED_WINDOWS_TOOLS_DIR).lexically_normal();
    return dir / "zip2exe.exe";
  }
#endif
  return std::nullopt;
}

// Puts a copy of `from` at `to` under a fresh name first, then renames it
// over `to`: a link planted at `to` is replaced, never written through.
void ReplaceWithCopy(const fs::path& from, const fs::path& to) {
  std::error_code error;
  for (int attempt = 0;; ++attempt) {
    const fs::path fresh =
        to.parent_path() / (to.filename().string() + ".new-" + std::to_string(attempt));
    // Made new or not at all: a file already at the fresh name is left alone.
    if (fs::copy_file(from, fresh, fs::copy_options::none, error)) {
      fs::rename(fresh, to, error);
      if (!error) return;
      std::error_code ignored;
      fs::remove(fresh, ignored);
      Failed("cannot replace " + PathText(to) + ": " + error.message());
    }
    if (error != std::errc::file_exists || attempt == 99) {
      Failed("cannot copy " + PathText(from) + " to " + PathText(fresh) + ": " + error.message());
    }
  }
}

void Say(const std::string& line) {
  std::fprintf(stderr, "orvanel package: %s\n", PrintableText(line).c_str());
}

}  // namespace

TargetSystem ParseTargetSystem(const std::string& word) {
  std::string lower = word;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "linux") return TargetSystem::kLinux;
  if (lower == "windows") return TargetSystem::kWindows;
  UsageError("--for takes windows or linux, not '" + PrintableText(word) + "'");
}

const char* SystemName(TargetSystem system) {
  return system == TargetSystem::kLinux ? "Linux" : "Windows";
}

std::optional<TargetSystem> ProgramsMadeBy(const fs::path& zip2exe) {
  std::ifstream in(zip2exe, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The extractor's header is the first one after zip2exe's own: a 64-bit
  // ELF header, or the DOS stub's text that every Windows program carries.
  static const std::string kElf(
      "\x7f"
      "ELF\x02\x01\x01",
      7);
  static const std::string kDosStub("This program cannot be run in DOS mode");
  const size_t elf = bytes.size() > 64 ? bytes.find(kElf, 64) : std::string::npos;
  const size_t dos = bytes.size() > 512 ? bytes.find(kDosStub, 512) : std::string::npos;
  if (elf == std::string::npos && dos == std::string::npos) return std::nullopt;
  return elf < dos ? TargetSystem::kLinux : TargetSystem::kWindows;
}

void LayOutToolsFor(TargetSystem system, const fs::path& root) {
  const std::optional<fs::path> shipped = ShippedZip2exe(system);
  if (!shipped) {
    Failed(std::string("this orvanel makes ") + SystemName(kOwnSystem) +
           " package programs only: its build has no extractor for " + SystemName(system) +
           (kOwnSystem == TargetSystem::kWindows
                ? " (a Linux build makes package programs for both systems)"
                : " (it was built without the MinGW-w64 toolchain)"));
  }
  std::error_code error;
  if (!fs::is_regular_file(*shipped, error)) {
    Failed(PathText(*shipped) + " is missing: the zip2exe.exe that makes " + SystemName(system) +
           " package programs is installed there");
  }
  const fs::path bin = root / "bin";
  const fs::path target = bin / "zip2exe.exe";
  if (!fs::exists(bin, error)) {
    fs::create_directories(bin, error);
    if (error) Failed("cannot make " + PathText(bin) + ": " + error.message());
    const fs::path from = CopyShippedTools(bin);
    if (system != kOwnSystem) ReplaceWithCopy(*shipped, target);
    Say("made " + PathText(bin) + " with pkzip.exe and zip2exe.exe from " + PathText(from) +
        (system != kOwnSystem
             ? ", then the zip2exe.exe that makes " + std::string(SystemName(system)) +
                   " programs from " + PathText(shipped->parent_path())
             : std::string()));
    return;
  }
  std::string was;
  if (!fs::exists(fs::symlink_status(target, error))) {
    was = PathText(bin) + " had no zip2exe.exe";
  } else {
    const std::optional<TargetSystem> makes = ProgramsMadeBy(target);
    if (makes == system) return;
    was = PathText(target) + (makes ? std::string(" made ") + SystemName(*makes) + " programs"
                                    : std::string(" makes programs for a system not told"));
  }
  ReplaceWithCopy(*shipped, target);
  Say(was + ": now the one that makes " + SystemName(system) + " programs, from " +
      PathText(shipped->parent_path()));
}

}  // namespace orvanel_cli
