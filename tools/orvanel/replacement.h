// What an interrupted replacement of a catalog's files leaves, and putting
// it right.
//
// unpack, the package program and create --force write every new file
// under a fresh name first (".orvanel-new-PID-N~NAME", or for create a
// directory ".orvanel-new-XXXXXXXX" holding the files under their own
// names), then mark the directory with ".orvanel-commit-PID-N" and only
// then rename file by file, each old file keeping a second name
// ".orvanel-old-PID-N~NAME" until the last rename is done; the marker goes
// last. One that fails part way puts everything back under a marker
// ".orvanel-rollback-PID-N". So what a killed one leaves is settled:
//   - a commit marker: forward (every new file to its name, the old ones
//     removed); every new file was whole before the first rename;
//   - a rollback marker: back (every old file to its name, the new ones
//     removed);
//   - neither: scratch files of a replacement that never began its renames,
//     or the second name of an old file that could not be removed yet (on
//     Windows while a reader still has it open): removed.

#ifndef ORVANEL_TOOLS_ORVANEL_REPLACEMENT_H_
#define ORVANEL_TOOLS_ORVANEL_REPLACEMENT_H_

#include <filesystem>
#include <string>
#include <vector>

namespace orvanel_cli {

struct Leftovers {
  bool committing = false;         // a commit marker: settled forward
  bool rolling_back = false;       // a rollback marker: settled back
  std::vector<std::string> names;  // every ".orvanel-" name, sorted
};

Leftovers FindLeftovers(const std::filesystem::path& dir);

// The name a leftover was made for ("" when it carries none).
std::string TargetOf(const std::string& leftover);

// Settles what FindLeftovers found; returns one line for each thing done.
// A Failure (exit 1) when a rename or removal fails.
std::vector<std::string> SettleLeftovers(const std::filesystem::path& dir);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_REPLACEMENT_H_
