// Writing below a directory that other programs may share without ever
// following a link someone planted there.
//
// The directory the operator names is opened once, following links as
// given. Every directory below it is entered relative to a handle already
// checked and never through a link (on Windows: never through a reparse
// point, and held so that it cannot be swapped for one). Every file is
// created new under a fresh name, so a name planted in advance is never
// written through, and is then renamed into place in the same directory.
//
// Fresh names begin with ".orvanel-": no table prefix, so that a reader
// looking for the first CAT_ file never takes a half-written one. A fresh
// name made for a file on its way to a name ends in "~" and that name
// (".orvanel-new-PID-N~SVC_0012.dbf"), so that what an interrupted
// replacement leaves can be put right by name (see replacement.h of the
// orvanel command).

#ifndef ORVANEL_TOOLS_ZIPFMT_SAFE_DIR_H_
#define ORVANEL_TOOLS_ZIPFMT_SAFE_DIR_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace orvanel::zip {

// What a name in a directory is, links not followed.
enum class EntryKind { kMissing, kFile, kDirectory, kLink, kOther };

// A file made by Dir::CreateFresh, open for writing.
class FreshFile {
 public:
  FreshFile() = default;
  ~FreshFile() { Close(); }
  FreshFile(const FreshFile&) = delete;
  FreshFile& operator=(const FreshFile&) = delete;

  bool Write(const unsigned char* data, size_t n);
  // Flushes to the disk, so that a rename that follows never exposes a file
  // whose bytes a crash could still lose.
  bool Sync();
  bool SetModificationTime(int64_t unix_seconds);
  // Adds leave to execute wherever leave to read is given, as a compiler's
  // output has it (nothing to do on Windows).
  bool MakeExecutable();
  // A stdio stream of its own on the same file, for writers that seek. The
  // caller closes it, before Sync.
  std::FILE* OpenStream();
  // False when the last writes failed.
  bool Close();
  bool is_open() const;
  const char* name() const { return name_; }
  // The system's handle (a descriptor on posix, a HANDLE on Windows).
  intptr_t native() const { return handle_; }

 private:
  friend class Dir;
  intptr_t handle_ = -1;
  char name_[320] = {};
};

class Dir {
 public:
  Dir() = default;
  ~Dir() { Close(); }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;

  // The directory at path, following links: the operator's own choice.
  bool OpenNamed(const char* path);
  // The n bytes at name (one part, no separator) in parent: entered only
  // when it is a directory and not a link, made first when missing and
  // make is set (*made then says so). errno ELOOP for a link.
  bool OpenBelow(const Dir& parent, const char* name, size_t n, bool make,
                 bool* made);
  // A second handle on the directory other holds, by its handle.
  bool OpenSame(const Dir& other);
  // Takes over other's handle, leaving other closed.
  void TakeFrom(Dir* other);
  void Close();
  bool is_open() const { return handle_ != -1; }
  // The path the directory was reached by, for messages.
  const char* path() const { return path_ != nullptr ? path_ : ""; }

  EntryKind KindOf(const char* name) const;
  // Creates a new file named ".orvanel-TAG-..." (then "~" and for_name
  // when given) that did not exist, trying other numbers while the name is
  // taken.
  bool CreateFresh(const char* tag, FreshFile* file,
                   const char* for_name = nullptr) const;
  // A fresh unused name, as CreateFresh makes, without making anything
  // (for a rename or link target that must not exist).
  void FreshName(const char* tag, char* out, size_t size,
                 const char* for_name = nullptr) const;
  // Gives from the name to, replacing a file of that name at once.
  bool Rename(const char* from, const char* to) const;
  // Moves from, in the directory source (on the same file system), to the
  // name to here, replacing a file of that name at once.
  bool RenameFrom(const Dir& source, const char* from, const char* to) const;
  // Gives from a second name, to, which must not exist.
  bool Link(const char* from, const char* to) const;
  bool Remove(const char* name) const;
  bool RemoveSubdirectory(const char* name) const;
  // The system's handle, for opening a name in this directory.
  intptr_t native() const { return handle_; }

 private:
  intptr_t handle_ = -1;
  char* path_ = nullptr;
};

}  // namespace orvanel::zip

#endif  // ORVANEL_TOOLS_ZIPFMT_SAFE_DIR_H_
