// The commands of orvanel. Each lives in its own file and is described by
// one Command: main finds it by name, prints its help and runs it. A
// command returns its exit status or throws a Failure (base/failure.h).

#ifndef ORVANEL_TOOLS_ORVANEL_COMMANDS_COMMAND_H_
#define ORVANEL_TOOLS_ORVANEL_COMMANDS_COMMAND_H_

#include <string>
#include <vector>

namespace orvanel_cli {

struct Command {
  const char* name;
  const char* synopsis;  // the arguments, after "orvanel NAME"
  const char* summary;   // one line, for the list of commands
  const char* details;   // the rest of the command's --help
  // Runs the command on the words that follow its name.
  int (*run)(const std::vector<std::string>& words);
};

extern const Command kDemoCommand;
extern const Command kCreateCommand;
extern const Command kDumpCommand;
extern const Command kCheckCommand;
extern const Command kRepairCommand;
extern const Command kPackageCommand;
extern const Command kEncodeCommand;
extern const Command kDecodeCommand;
extern const Command kDiffCommand;
extern const Command kUnpackCommand;
extern const Command kKeygenCommand;
extern const Command kVerifyCommand;

// Writes the whole text to standard output.
void Print(const std::string& text);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_COMMANDS_COMMAND_H_
