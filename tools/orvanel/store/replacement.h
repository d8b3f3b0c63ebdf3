// What an interrupted replacement of a catalog's files leaves, found and
// put right by the one rule the package program follows too
// (fsbase/settle.h): a run is settled only from its own commit mark, which
// names every file it moves with the new file's size and CRC-32; a mark or
// a staged file that another user planted, that does not match, or marks of
// several runs, settle nothing and are reported.

#ifndef ORVANEL_TOOLS_ORVANEL_STORE_REPLACEMENT_H_
#define ORVANEL_TOOLS_ORVANEL_STORE_REPLACEMENT_H_

#include <filesystem>
#include <string>
#include <vector>

namespace orvanel_cli {

struct Leftovers {
  bool committing = false;            // one commit mark: settled forward
  bool rolling_back = false;          // one rollback mark: settled back
  bool settles = false;               // repair settles it by the rule
  std::vector<std::string> names;     // every leftover name, sorted
  std::vector<std::string> problems;  // why the rule leaves something as it is
};

// What the directory holds, and what repair would do with it; nothing is
// changed. The receiver's record of the signature it accepted is no
// leftover.
Leftovers FindLeftovers(const std::filesystem::path& dir);

// The name a leftover was made for ("" when it carries none).
std::string TargetOf(const std::string& leftover);

// check's words for every name FindLeftovers found: what it is and what
// repair does with it.
std::string LeftoverWords(const Leftovers& found);

// Settles what FindLeftovers finds; returns one line for each thing done
// (names printable). A Failure (exit 1), naming what stays and why, when a
// replacement is still running, the rule does not settle what is there
// (nothing is changed then), or a rename or removal fails. Scratch of
// another user stays: a Failure too when `strict`, else named in *left.
// `command` names the command in the refusal ("repair", "create").
std::vector<std::string> SettleLeftovers(const std::filesystem::path& dir,
                                         const std::string& command, bool strict,
                                         std::vector<std::string>* left = nullptr);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_STORE_REPLACEMENT_H_
