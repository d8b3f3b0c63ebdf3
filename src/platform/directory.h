// The operating-system seam for whole files and directories: copying and
// renaming files, making, listing and removing directories, and the
// process's current directory. Packaging is built on these (removing a file
// is in filesystem.h).
//
// Paths are given as the catalog forms them, with "\" between a directory and
// a name; the posix half turns every "\" into "/" before it calls the system.
// Every failure is reported as a Windows system error code (0 = success) on
// both platforms, so that messages carry the same numbers everywhere: a path
// whose directory is missing gives 3 (ERROR_PATH_NOT_FOUND), a missing file
// 2 (ERROR_FILE_NOT_FOUND), an existing directory 183 (ERROR_ALREADY_EXISTS).

#ifndef ORVANEL_PLATFORM_DIRECTORY_H_
#define ORVANEL_PLATFORM_DIRECTORY_H_

#include <string>
#include <vector>

namespace orvanel {

// Copies the whole content of the file `from` to `to`, creating `to` or
// replacing what it held. The source may be open elsewhere for reading and
// writing (tables are copied while the catalog has them open). On posix the
// copy gets the source's permission bits, so a program stays executable.
// Copying a file onto itself is refused (32, ERROR_SHARING_VIOLATION) rather
// than emptying it. A copy that fails part way removes what it wrote.
unsigned long CopyWholeFile(const char* from, const char* to);

// As CopyWholeFile, but `to` must be a new name: it is created only when
// nothing has that name, never through a link (or on Windows a reparse
// point) planted there, and 183 (ERROR_ALREADY_EXISTS) is returned when
// something does, for the caller to try another name.
unsigned long CopyToNewFile(const char* from, const char* to);

// Gives the file `from` the name `to`, replacing a file of that name in one
// step: a reader of `to` sees either the old or the new file, never a mix.
// Names compare without regard to case, as on Windows: on posix a file
// whose name differs from `to` only in case is the one replaced. Both names
// must be on one volume.
unsigned long RenameFile(const char* from, const char* to);

// True when `path` is a file that can be opened for reading and writing while
// others may read and write it too, or a directory that can be opened the
// same way (on Windows through the backup-semantics flag; on posix, one this
// process may read and write).
bool CanOpenForReadWrite(const char* path);

// Makes the one directory `path`, with default security; its parent must
// exist.
unsigned long MakeDir(const char* path);

// Removes the directory `path`, which must be empty (145,
// ERROR_DIR_NOT_EMPTY, otherwise).
unsigned long RemoveEmptyDir(const char* path);

struct DirectoryEntry {
  std::string name;
  // A symbolic link is not a directory, whatever it points to: removing the
  // files of a directory then removes the link and leaves its target alone.
  bool is_directory;
};

// Replaces *entries with the entries of the directory `path`, in no
// particular order, without "." and "..". 3 when the directory is missing.
unsigned long ListDirectory(const char* path, std::vector<DirectoryEntry>* entries);

// Makes `path` the process's current directory.
unsigned long ChangeCurrentDirectory(const char* path);

// *out receives the process's current directory, absolute.
unsigned long CurrentDirectory(std::string* out);

// *out receives `path` made absolute against the current directory; a path
// that already is absolute is given back as it is.
unsigned long AbsolutePath(const char* path, std::string* out);

// *same receives whether `a` and `b` name the same existing file or
// directory (through different spellings or links too). 0 with *same false
// when either does not exist.
unsigned long SameFile(const char* a, const char* b, bool* same);

// *out receives `path` made absolute and normalised as text, for comparing
// paths that may not exist yet: "/" and "\" made one "\", "." and ".."
// resolved without looking at the disk (so without following links), no
// final separator except at a root; on Windows ASCII letters upper-cased,
// as names compare there. Two spellings of one path give one text, and a
// directory's text followed by "\" (unless it already ends in one, as a
// root does) starts the text of everything inside it.
unsigned long ComparablePath(const char* path, std::string* out);

// `path` as the system shows it: on posix every "\" as "/", as the seam
// turns it before calling the system; on Windows unchanged.
std::string ShownPath(const std::string& path);

// True where a path that begins with a single "\" names the root of the
// current drive (Windows); false where it names the root of the whole file
// system (posix).
bool PathsHaveDrives();

// Forces the directory entries of `path` (the names made, replaced or
// removed in it) to the device: on posix the directory is synced; on
// Windows, where RenameFile already writes its change through, nothing is
// left to do and 0 is returned.
unsigned long SyncDirectory(const char* path);

// For tests of the callers' failure paths, which the system cannot be made
// to produce on demand: from now on ChangeCurrentDirectory fails with `code`
// for the path text `path` exactly, without calling the system. A null path
// ends it.
void FailChangeCurrentDirectoryForTesting(const char* path, unsigned long code);

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_DIRECTORY_H_
