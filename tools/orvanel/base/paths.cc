/*
 * Checks the paths an operator typed before any work starts, and provides objects that undo
 * directory changes when they go out of scope. DirToRead and DirToWrite both build on AbsoluteDir,
 * so what they return stays valid when the current directory changes. Wrong input ends in
 * BadInput, a refusal by the system mostly in Failed.
 */
#include "base/paths.h"

#include <chrono>
#include <random>
#include <system_error>

#include "base/failure.h"

namespace orvanel_cli {

fs::path AbsoluteDir(const std::string& text) {
  if (text.empty()) BadInput("an empty directory name");
  std::error_code error;
  fs::path path = fs::absolute(fs::path(text), error);
  if (error) Failed(text + ": " + error.message());
  path = path.lexically_normal();
  // "dir/" normalises to "dir/" with an empty last element; the library
  // would take "dir/" itself as the catalog root.
  while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

std::string PathText(const fs::path& path) { return path.string(); }

// The words are ours, not the system's: the Windows build's own texts
// differ from one runtime to the next.
fs::path DirToRead(const std::string& text) {
  fs::path dir = AbsoluteDir(text);
  std::error_code error;
  fs::file_status status = fs::status(dir, error);
  if (!fs::exists(status)) BadInput(text + ": No such file or directory");
  if (!fs::is_directory(status)) BadInput(text + ": not a directory");
  return dir;
}

fs::path DirToWrite(const std::string& text) {
  fs::path dir = AbsoluteDir(text);
  // Climbs from the directory to its nearest existing ancestor, which must be a directory. Nothing
  // is created here; missing parts are left to the caller.
  for (fs::path part = dir;; part = part.parent_path()) {
    std::error_code error;
    fs::file_status status = fs::status(part, error);
    if (fs::exists(status)) {
      if (!fs::is_directory(status)) {
        BadInput(text + ": " +
                 (part == dir ? std::string("not a directory")
                              : PathText(part) + " is not a directory"));
      }
      break;
    }
    // The root is its own parent, so without this test the climb would not end.
    if (part == part.parent_path() || !part.has_relative_path()) break;
  }
  return dir;
}

void RequireFileToRead(const std::string& text) {
  if (text.empty()) BadInput("an empty file name");
  std::error_code error;
  fs::file_status status = fs::status(fs::path(text), error);
  if (!fs::exists(status)) BadInput(text + ": No such file or directory");
  if (fs::is_directory(status)) BadInput(text + ": is a directory");
}

fs::path MakeUniqueDir(const fs::path& parent, const std::string& prefix) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::mt19937 random(
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    // The size less one leaves out the NUL that ends kLetters.
    for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    std::error_code error;
    fs::path dir = parent / name;
    // A directory that already exists gives false without an error, and the loop then tries
    // another name.
    if (fs::create_directory(dir, error)) return dir;
    if (error) Failed("cannot create a directory in " + PathText(parent) + ": " + error.message());
  }
  Failed("cannot create a directory in " + PathText(parent));
}

CurrentDirectory::CurrentDirectory() : saved_(fs::current_path()) {}

CurrentDirectory::~CurrentDirectory() {
  // The error is dropped, as an exception leaving a destructor would end the program, and this one
  // also runs while a Failure unwinds.
  std::error_code error;
  fs::current_path(saved_, error);
}

void CurrentDirectory::Enter(const fs::path& dir) {
  std::error_code error;
  fs::current_path(dir, error);
  if (error) Failed("cannot enter " + PathText(dir) + ": " + error.message());
}

RemoveOnExit::~RemoveOnExit() {
  // An empty path means released, or nothing to remove yet.
  if (dir_.empty()) return;
  std::error_code error;
  fs::remove_all(dir_, error);
}

}  // namespace orvanel_cli
