// Starting a program again when the start alone failed. Under Wine a new
// process now and then ends before any of its code runs: the region every
// process has at a fixed address (the shared user data) cannot be mapped,
// because something the kernel placed at random in the new address space
// already lies there, and CreateProcess reports ERROR_INTERNAL_ERROR (about
// one start in ten thousand, measured). Nothing of the program ran, so the
// start is made again; a few times at most, so that a start that keeps
// failing is still reported, with its code. Part of the maintenance tier
// (maintenance.h), header-only, so that the library, its tools and their
// tests start programs by the one rule.

#ifndef ORVANEL_PROGRAM_START_H_
#define ORVANEL_PROGRAM_START_H_

#include "orvanel/system_codes.h"

namespace orvanel_maintenance {

// Enough that the placement colliding that often is past belief, few
// enough that a system which always refuses is told at once.
constexpr int kProgramStartAttempts = 4;

// Calls `start` (a system code: 0 once the program was started) until it
// starts the program, fails otherwise than by a start cut short, or has
// been called kProgramStartAttempts times; gives its last code.
template <typename Start>
unsigned long StartProgram(Start start) {
  unsigned long code = 0;
  for (int attempt = 0; attempt < kProgramStartAttempts; ++attempt) {
    code = start();
    if (code != system_code::kInternalError) break;
  }
  return code;
}

}  // namespace orvanel_maintenance

#endif  // ORVANEL_PROGRAM_START_H_
