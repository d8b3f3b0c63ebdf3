// The operating-system seam for child processes: packaging runs its two
// tools as programs of their own and waits for each.

#ifndef ORVANEL_PLATFORM_PROCESS_H_
#define ORVANEL_PLATFORM_PROCESS_H_

#include <string>
#include <vector>

namespace orvanel {

// Runs the program at `path` (a full path, as the catalog forms it; the
// search path is not consulted) with `arguments`, in this process's current
// directory and environment, inheriting no handles, with its window hidden,
// and waits without a time limit until it has ended.
//
// Returns 0 when the program ran, whatever it then did; *exit_status (when
// not null) receives its exit status. Otherwise the program could not be
// started (missing, not executable, not a program) and the result is the
// system error code of why: 2 for a missing program (also when its
// directory is missing), 5 for one that may not be run, 193 for a file that
// is no program.
//
// Windows: the command line is the path in double quotes followed by each
// argument after a blank, as they stand. Posix: the arguments are passed as
// a vector, never through a shell.
unsigned long RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                         int* exit_status);

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_PROCESS_H_
