// What the command needs from the operating system beyond files: where its
// own program lives (the packaging tools are installed beside it), running
// another program as a receiver runs a package, ending cleanly when ended
// from outside, and scratch directories that outlive no run unnoticed. One
// half for posix, one for Windows.

#ifndef ORVANEL_TOOLS_ORVANEL_BASE_HOST_H_
#define ORVANEL_TOOLS_ORVANEL_BASE_HOST_H_

#include <cstdio>
#include <filesystem>
#include <string>

namespace orvanel_cli {

// True in the command built for Windows, false in the one for posix.
bool BuiltForWindows();

// Writes UTF-8 text to standard output or standard error so that a reader
// can read it: on Windows a console is given the text as UTF-16 (the
// console's own code page plays no part); everywhere else, and on Windows
// when the stream is a file or a pipe, the UTF-8 bytes as they are.
void WriteText(std::FILE* stream, const std::string& utf8);

// The directory that holds the running orvanel program.
std::filesystem::path ProgramDir();

// Runs `program` without arguments with `dir` as its current directory and
// waits for it. Returns its exit status, or -1 with *error set when it
// could not be started.
int RunProgram(const std::filesystem::path& program, const std::filesystem::path& dir,
               std::string* error);

// Lets a received file be run: a file that arrived over a broadcast has no
// permission to execute (nothing to do on Windows).
void MakeRunnable(const std::filesystem::path& program);

// Ending from outside: an interrupt, a request to terminate or a closed
// terminal (SIGINT, SIGTERM, SIGHUP; on Windows the console's events). What
// a command makes is registered while it is only its own scratch and
// removed should the command be ended so; the command then ends as the
// signal ends it (re-raised with its default action). Work that must not
// be cut short, such as the renames of a replacement, holds such ends off
// (InterruptsHeld) and asks Interrupted() at each step, so that it can undo
// what it did first.

// Installs the handling; main calls it once, before any command runs.
void HandleInterrupts();

// What is removed of a registered path.
enum class Made {
  kTree,      // a directory with everything in it (links removed, not followed)
  kEmptyDir,  // a directory, only when empty
  kFile,      // one file
  kNewNames,  // in a directory, every ".orvanel-new-" name that was not
              // there when it was registered: the staged files of a
              // packaging run
};

// Registers `path` for its life, unless released; registrations are
// removed newest first.
class RemovedOnInterrupt {
 public:
  RemovedOnInterrupt(const std::filesystem::path& path, Made what);
  ~RemovedOnInterrupt();
  RemovedOnInterrupt(const RemovedOnInterrupt&) = delete;
  RemovedOnInterrupt& operator=(const RemovedOnInterrupt&) = delete;
  void Release();

 private:
  int slot_;
};

// Holds ends from outside off for its life: they are recorded, and when
// the last holder goes (also by an exception) the process ends as the
// first one asked, what is registered removed.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// Whether an end was asked for while held.
bool Interrupted();

// Ends the process as the end asked for, what is registered removed.
// Returns when none was asked for.
void EndIfInterrupted();

// The demo's temporary directory, which also goes when its reader goes
// away (SIGPIPE) besides the ends above. One directory at a time; an empty
// path removes nothing.
void RemoveOnInterrupt(const std::filesystem::path& dir);

// A directory for scratch in `parent`, named `prefix` and an unpredictable
// suffix, made for this process alone and locked by it until it ends,
// however it ends (the system lets the lock go). A Failure (exit 1) when
// it cannot be made.
std::filesystem::path MakeLockedScratchDir(const std::filesystem::path& parent,
                                           const std::string& prefix);

// Removes the directories in `parent` whose names begin with `prefix` that
// were made so by a process that has ended: their lock is free. A
// directory whose lock is held, or that is not the caller's own, is left
// alone.
void RemoveDeadScratchDirs(const std::filesystem::path& parent, const std::string& prefix);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_BASE_HOST_H_
