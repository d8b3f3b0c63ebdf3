// orvanel: the operators' front end to catalogs. Finds the command, prints
// help and version, and turns a command's Failure into its message on
// stderr and its exit status.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "base/args.h"
#include "base/failure.h"
#include "base/host.h"
#include "base/near_miss.h"
#include "base/printable.h"
#include "commands/command.h"
#include "orvanel/Orvanel.h"
#include "orvanel/maintenance.h"

namespace orvanel_cli {

namespace {

const Command* const kCommands[] = {&kDemoCommand,    &kCreateCommand, &kDumpCommand,
                                    &kCheckCommand,   &kRepairCommand, &kDiffCommand,
                                    &kPackageCommand, &kUnpackCommand, &kEncodeCommand,
                                    &kDecodeCommand,  &kKeygenCommand, &kVerifyCommand};

std::string GeneralHelp() {
  std::string text =
      "Usage: orvanel COMMAND [ARGUMENTS]\n"
      "\n"
      "Builds, inspects and packages the catalogs of a data-broadcasting server.\n"
      "\n"
      "Commands:\n";
  for (const Command* command : kCommands) {
    std::string name = command->name;
    text += "  " + name + std::string(10 - name.size(), ' ') + command->summary + "\n";
  }
  text +=
      "\n"
      "Run 'orvanel COMMAND --help' for a command's arguments, 'orvanel --version'\n"
      "(or -V) for the version.\n"
      "\n"
      "Exit status, for every command: 0 success; 1 a catalog missing, unsound,\n"
      "in use or refused, or the work failed; 2 bad usage or bad input, or a path\n"
      "the command must read missing or not a directory. diff: 0 equal,\n"
      "1 different, 2 trouble, as diff(1).\n";
  return text;
}

std::string CommandHelp(const Command& command) {
  return "Usage: orvanel " + std::string(command.name) + " " + command.synopsis + "\n\n" +
         command.summary + "\n\n" + command.details;
}

const Command* Find(const std::string& name) {
  for (const Command* command : kCommands) {
    if (name == command->name) return command;
  }
  return nullptr;
}

bool AsksForHelp(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--") return false;
    if (word == "--help" || word == "-h") return true;
  }
  return false;
}

int Run(const Command& command, const std::vector<std::string>& words) {
  try {
    return command.run(words);
  } catch (const Failure& failure) {
    // A message may carry bytes of a file or a name given: shown as \xNN
    // where they would not print, line ends too, once, here for every
    // command.
    std::string text =
        "orvanel " + std::string(command.name) + ": " + PrintableText(failure.what()) + "\n";
    for (const std::string& item : failure.items()) text += "  " + PrintableText(item) + "\n";
    WriteText(stderr, text);
    if (failure.usage()) {
      std::fprintf(stderr, "Try 'orvanel %s --help'.\n", command.name);
    }
    return failure.status();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "orvanel %s: %s\n", command.name, PrintableText(error.what()).c_str());
    return kExitFailed;
  }
}

// A result that did not reach its reader (a full disk, a closed pipe) is a
// failure, not a success.
int Finish(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "orvanel: cannot write the output\n");
    return kExitFailed;
  }
  return status;
}

}  // namespace

void Print(const std::string& text) { WriteText(stdout, text); }

}  // namespace orvanel_cli

int main(int argc, char** argv) {
  using namespace orvanel_cli;
  if (argc < 2) {
    std::fprintf(stderr, "Usage: orvanel COMMAND [ARGUMENTS]\nTry 'orvanel --help'.\n");
    return kExitBadInput;
  }
  std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    const Command* command = argc > 2 ? Find(argv[2]) : nullptr;
    Print(command != nullptr ? CommandHelp(*command) : GeneralHelp());
    return Finish(kExitOk);
  }
  if (first == "--version" || first == "-V") {
    Print("orvanel " ORVANEL_VERSION "\n");
    return Finish(kExitOk);
  }
  // The maintenance tier changes with the library: a command built against
  // another version of it calls nothing of it.
  if (orvanel_maintenance::Version() != ORVANEL_MAINTENANCE_VERSION) {
    std::fprintf(stderr,
                 "orvanel: the library's maintenance interface is version %d, this command's %d; "
                 "install the command with its own library\n",
                 orvanel_maintenance::Version(), ORVANEL_MAINTENANCE_VERSION);
    return kExitFailed;
  }
  const Command* command = Find(first);
  if (command == nullptr) {
    std::vector<std::string> known = {"--help", "--version", "help"};
    for (const Command* c : kCommands) known.push_back(c->name);
    std::fprintf(stderr, "orvanel: unknown command \"%s\"%s\nTry 'orvanel --help'.\n",
                 PrintableText(argv[1]).c_str(), DidYouMean(first, known).c_str());
    return kExitBadInput;
  }
  HandleInterrupts();
  SetSynopsis(command->synopsis);
  std::vector<std::string> words(argv + 2, argv + argc);
  if (AsksForHelp(words)) {
    Print(CommandHelp(*command));
    return Finish(kExitOk);
  }
  return Finish(Run(*command, words));
}
