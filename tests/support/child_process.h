// Running a built program as a child process, as the packaging code runs
// the tools, a receiver runs a package program and an operator runs the
// orvanel command: in a given directory, with what it says captured.

#ifndef ORVANEL_TESTS_SUPPORT_CHILD_PROCESS_H_
#define ORVANEL_TESTS_SUPPORT_CHILD_PROCESS_H_

#include <string>
#include <vector>

namespace orvanel_test {

struct ProcessResult {
  int exit_code = -1;  // -1: could not be started, or did not exit normally
  std::string out;     // standard output, byte for byte
  std::string err;     // standard error, likewise
};

// Runs `program` (a path) with `args`, each passed as it stands, and waits
// for it. The child works in `cwd`, or in the current directory when that
// is ""; its standard input is the file `input`, or empty when that is "",
// so that no child ever waits for the terminal.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd = "", const std::string& input = "");

// Runs `command` through this machine's shell, for the independent readers
// the tests check our files with, and waits for it. Gives the shell's wait
// status (0 when the command exited with 0) and, in `output`, what the
// command wrote to standard output and standard error. Posix only: on
// Windows nothing runs and the result is -1.
int RunShellCommand(const std::string& command, std::string* output);

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_SUPPORT_CHILD_PROCESS_H_
