// Directories as the command hands them to the library. The library joins
// its paths with "\" and resolves relative ones against the process's
// current directory, which it changes while packaging: so every directory
// is made absolute first, without a trailing separator, in the system's
// own form.

#ifndef ORVANEL_TOOLS_ORVANEL_BASE_PATHS_H_
#define ORVANEL_TOOLS_ORVANEL_BASE_PATHS_H_

#include <filesystem>
#include <string>
#include <utility>

namespace orvanel_cli {

namespace fs = std::filesystem;

// `text` as an absolute, normalised path without a trailing separator.
fs::path AbsoluteDir(const std::string& text);
// The path as a text for the library and for messages.
std::string PathText(const fs::path& path);

// A directory the command reads, as AbsoluteDir gives it. One that is
// missing or is no directory is bad usage (exit 2), with the reason in
// words: "cat/db: No such file or directory", "cat/db: not a directory".
fs::path DirToRead(const std::string& text);
// A directory the command writes into, made when missing, as AbsoluteDir
// gives it. A part of the path that is there and is no directory is bad
// usage (exit 2): "v1.json/db: v1.json is not a directory".
fs::path DirToWrite(const std::string& text);
// The same for a file the command reads: missing, or a directory, is bad
// usage (exit 2).
void RequireFileToRead(const std::string& text);

// A new directory inside `parent`, named `prefix` and a unique suffix.
fs::path MakeUniqueDir(const fs::path& parent, const std::string& prefix);

// Saves the current directory and restores it when it goes, so that the
// library's changes of it never outlive the command's use of the library.
class CurrentDirectory {
 public:
  CurrentDirectory();
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

  // Makes `dir` the current directory (a Failure, exit 1, when it cannot).
  void Enter(const fs::path& dir);

 private:
  fs::path saved_;
};

// Removes a directory tree when it goes, unless released: the scratch
// directories of a command that fails halfway leave nothing behind.
class RemoveOnExit {
 public:
  explicit RemoveOnExit(fs::path dir) : dir_(std::move(dir)) {}
  ~RemoveOnExit();
  RemoveOnExit(const RemoveOnExit&) = delete;
  RemoveOnExit& operator=(const RemoveOnExit&) = delete;
  void Release() { dir_.clear(); }
  void Reset(fs::path dir) { dir_ = std::move(dir); }

 private:
  fs::path dir_;
};

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_BASE_PATHS_H_
