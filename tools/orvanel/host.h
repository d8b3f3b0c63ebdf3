// What the command needs from the operating system beyond files: where its
// own program lives (the packaging tools are installed beside it) and
// running another program as a receiver runs a package. One half for
// posix, one for Windows.

#ifndef ORVANEL_TOOLS_ORVANEL_HOST_H_
#define ORVANEL_TOOLS_ORVANEL_HOST_H_

#include <cstdio>
#include <filesystem>
#include <string>

namespace orvanel_cli {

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

// Removes the tree `dir` should the process be ended from outside: an
// interrupt, a request to terminate, or a reader of its output that went
// away (SIGINT, SIGTERM, SIGPIPE; on Windows a console's Ctrl-C, Ctrl-Break
// or close). The process then ends as the signal would have ended it. One
// directory at a time; an empty path removes nothing.
void RemoveOnInterrupt(const std::filesystem::path& dir);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_HOST_H_
