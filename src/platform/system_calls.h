// What each half of the seam (posix/, win32/) does to the system for
// Env::Default(): one function for each Env method of the same name, with
// its meaning and codes (see env.h), 0 for success. system_env.cc binds them
// into the platform's Env; nothing else calls them, so that a test's wrapper
// sees every call the library makes.

#ifndef ORVANEL_PLATFORM_SYSTEM_CALLS_H_
#define ORVANEL_PLATFORM_SYSTEM_CALLS_H_

#include <string>
#include <vector>

#include "platform/env.h"

namespace orvanel {

unsigned long RemoveFile(const char* path);
unsigned long CopyWholeFile(const char* from, const char* to);
unsigned long CopyToNewFile(const char* from, const char* to);
unsigned long RenameFile(const char* from, const char* to);
unsigned long FindFirstMatch(const char* pattern_path, std::string* name);
bool CanOpenForReadWrite(const char* path);
unsigned long SameFile(const char* a, const char* b, bool* same);

unsigned long MakeDir(const char* path);
unsigned long RemoveEmptyDir(const char* path);
unsigned long ListDirectory(const char* path, std::vector<DirectoryEntry>* entries);
unsigned long SyncDirectory(const char* path);
unsigned long ChangeCurrentDirectory(const char* path);
unsigned long CurrentDirectory(std::string* out);
unsigned long AbsolutePath(const char* path, std::string* out);
unsigned long ComparablePath(const char* path, std::string* out);

unsigned long RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                         int* exit_status);

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_SYSTEM_CALLS_H_
