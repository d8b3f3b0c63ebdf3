/*
 * Finishes or undoes a replacement of files that stopped halfway, judging by the names left in the
 * directory. SettleLeftovers lists them with FindLeftovers and lets the marker decide: Forward for
 * a commit, Back for a rollback, plain removal for neither. Move and Remove note each step for the
 * caller and stop the work with Failed on an error.
 */
#include "replacement.h"

#include <algorithm>
#include <system_error>

#include "failure.h"
#include "paths.h"

namespace orvanel_cli {

namespace {

const char kPrefix[] = ".orvanel-";

bool Begins(const std::string& name, const std::string& tag) {
  return name.rfind(kPrefix + tag + "-", 0) == 0;
}

}  // namespace

std::string TargetOf(const std::string& name) {
  // The first tilde splits the name, so a target may hold tildes itself: ".orvanel-old-1~a~b"
  // gives "a~b".
  const size_t tilde = name.find('~');
  return tilde == std::string::npos ? "" : name.substr(tilde + 1);
}

namespace {

void Check(const std::error_code& error, const std::string& what) {
  if (error) Failed(what + ": " + error.message());
}

void Move(const fs::path& from, const fs::path& to, std::vector<std::string>* said) {
  std::error_code error;
  fs::rename(from, to, error);
  Check(error, "cannot rename " + PathText(from) + " to " + PathText(to));
  said->push_back(PathText(from.filename()) + ": renamed to " + PathText(to.filename()));
}

void Remove(const fs::path& path, std::vector<std::string>* said) {
  std::error_code error;
  fs::remove_all(path, error);
  Check(error, "cannot remove " + PathText(path));
  said->push_back(PathText(path.filename()) + ": removed");
}

void Forward(const fs::path& dir, const Leftovers& found, std::vector<std::string>* said) {
  for (const std::string& name : found.names) {
    std::error_code error;
    if (!Begins(name, "new")) continue;
    // symlink_status does not follow links, so a link to a directory is moved as a single entry
    // and not emptied.
    if (fs::is_directory(fs::symlink_status(dir / name, error))) {
      for (const auto& entry : fs::directory_iterator(dir / name)) {
        Move(entry.path(), dir / entry.path().filename(), said);
      }
      Remove(dir / name, said);
    } else if (!TargetOf(name).empty()) {
      Move(dir / name, dir / TargetOf(name), said);
    }
  }
  // A second pass, because "commit" sorts before "new": removed in the first, the marker would be
  // gone while new files still waited, and a later run would delete them as scratch.
  for (const std::string& name : found.names) {
    if (Begins(name, "old") || Begins(name, "commit")) Remove(dir / name, said);
  }
}

void Back(const fs::path& dir, const Leftovers& found, std::vector<std::string>* said) {
  for (const std::string& name : found.names) {
    std::error_code error;
    if (Begins(name, "new") || Begins(name, "rollback")) {
      Remove(dir / name, said);
    } else if (Begins(name, "old")) {
      const std::string target = TargetOf(name);
      // The old file goes back unless its name still holds it (a second
      // link made before the rename that never came).
      const bool there = !target.empty() && fs::exists(fs::symlink_status(dir / target, error));
      // Renaming one of two links to the same file onto the other does nothing on POSIX systems,
      // so in that case the spare name is removed instead.
      if (!target.empty() && (!there || !fs::equivalent(dir / name, dir / target, error))) {
        Move(dir / name, dir / target, said);
      } else {
        Remove(dir / name, said);
      }
    }
  }
}

}  // namespace

Leftovers FindLeftovers(const fs::path& dir) {
  Leftovers found;
  std::error_code error;
  // A directory that cannot be opened gives an empty list, not a failure.
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kPrefix, 0) != 0) continue;
    found.names.push_back(name);
    if (Begins(name, "commit")) found.committing = true;
    if (Begins(name, "rollback")) found.rolling_back = true;
  }
  // Back relies on this order: "new", "old", "rollback" puts the marker last, so a run that breaks
  // off can be taken up again.
  std::sort(found.names.begin(), found.names.end());
  return found;
}

std::vector<std::string> SettleLeftovers(const fs::path& dir) {
  const Leftovers found = FindLeftovers(dir);
  std::vector<std::string> said;
  // Commit is asked first, so it wins if both markers are present.
  if (found.committing) {
    Forward(dir, found, &said);
  } else if (found.rolling_back) {
    Back(dir, found, &said);
  } else {
    // Nothing was renamed, or everything was: what is left is scratch.
    for (const std::string& name : found.names) Remove(dir / name, &said);
  }
  return said;
}

}  // namespace orvanel_cli
