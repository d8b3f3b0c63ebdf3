// What an interrupted replacement of a catalog's files leaves, and putting
// it right.
//
// unpack, the package program and create --force write every new file
// under a fresh name first (".orvanel-new-PID-N~NAME", or for create a
// directory ".orvanel-new-XXXXXXXX" holding the files under their own
// names), then mark the directory with ".orvanel-commit-PID-N" and only
// then rename file by file, each old file keeping a second name
// ".orvanel-old-PID-N~NAME" until the last rename is done. A program killed
// before the marker leaves the old catalog whole beside scratch files; one
// killed after it leaves some files new and some old, with every new file
// whole. Settling therefore rolls forward when the marker is there (every
// new file to its name, the old ones removed) and back when it is not (the
// scratch files removed, an old file put back where its name is missing).

#ifndef ORVANEL_TOOLS_ORVANEL_REPLACEMENT_H_
#define ORVANEL_TOOLS_ORVANEL_REPLACEMENT_H_

#include <filesystem>
#include <string>
#include <vector>

namespace orvanel_cli {

struct Leftovers {
  bool committing = false;         // the marker is there: settled forward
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
