// The failures that tests ask the directory seam to give in place of the
// system's answer (see FailChangeCurrentDirectoryForTesting). Shared by the
// posix and win32 halves.

#ifndef ORVANEL_PLATFORM_DIRECTORY_FAULTS_H_
#define ORVANEL_PLATFORM_DIRECTORY_FAULTS_H_

namespace orvanel {

// True, with *code set, when a test asked ChangeCurrentDirectory to fail for
// this path.
bool InjectedChangeDirectoryFault(const char* path, unsigned long* code);

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_DIRECTORY_FAULTS_H_
