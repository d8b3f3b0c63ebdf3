// The registry of what goes when the process is ended from outside, which
// each system keeps in its own way (posix/host_posix.cc, win32/host_win32.cc),
// under the classes of base/host.h (host_interrupts.cc).

#ifndef ORVANEL_TOOLS_ORVANEL_BASE_HOST_INTERRUPTS_H_
#define ORVANEL_TOOLS_ORVANEL_BASE_HOST_INTERRUPTS_H_

#include <filesystem>

#include "base/host.h"

namespace orvanel_cli {

// A registration's handle, -1 when `path` could not be registered.
int RegisterRemoval(const std::filesystem::path& path, Made what);
void UnregisterRemoval(int handle);
// Changes the number of InterruptsHeld alive; returns the new number.
int ChangeHolders(int by);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_BASE_HOST_INTERRUPTS_H_
