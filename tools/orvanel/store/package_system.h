// The system whose receivers a package program is made for, and the
// catalog root's zip2exe.exe that makes programs for it.
//
// A package program is an extractor for one system with the archive after
// it; zip2exe.exe carries that extractor. The Linux build ships two: the
// tools' own, which makes Linux programs, and one that carries the Windows
// extractor (cross-built with MinGW-w64). The Windows build ships only its
// own: it has no Linux compiler, C library or zlib to build a Linux
// extractor with.

#ifndef ORVANEL_TOOLS_ORVANEL_STORE_PACKAGE_SYSTEM_H_
#define ORVANEL_TOOLS_ORVANEL_STORE_PACKAGE_SYSTEM_H_

#include <filesystem>
#include <optional>
#include <string>

namespace orvanel_cli {

enum class TargetSystem { kLinux, kWindows };

// "linux" or "windows" (any letter case); bad usage (exit 2) otherwise.
TargetSystem ParseTargetSystem(const std::string& word);

// "Linux" or "Windows".
const char* SystemName(TargetSystem system);

// The system whose programs the zip2exe.exe at `path` makes, read from the
// extractor it carries; none when it cannot be told.
std::optional<TargetSystem> ProgramsMadeBy(const std::filesystem::path& zip2exe);

// Lays out the catalog root's bin/ so that its zip2exe.exe makes programs
// for `system`: a root without bin/ gets the shipped tools first; a
// zip2exe.exe there that makes another system's programs, or whose kind
// cannot be told, is replaced by the shipped one for `system` (in one
// rename: nothing is written through a link at its name). Says on stderr
// what it did. A Failure (exit 1) when this build ships none for `system`.
void LayOutToolsFor(TargetSystem system, const std::filesystem::path& root);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_STORE_PACKAGE_SYSTEM_H_
