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
// (".orvanel-new-PID-N~SVC_0012.dbf"), so that an operator sees what it
// was for; what an interrupted replacement leaves is put right from its
// commit mark (settle.h).

#ifndef ORVANEL_TOOLS_FSBASE_SAFE_DIR_H_
#define ORVANEL_TOOLS_FSBASE_SAFE_DIR_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace orvanel::fsbase {

// What a name in a directory is, links not followed.
enum class EntryKind { kMissing, kFile, kDirectory, kLink, kOther };

// What Dir::Inspect finds at a name, links not followed.
struct EntryFacts {
  EntryKind kind = EntryKind::kMissing;
  uint64_t size = 0;
  uint64_t links = 0;
  // The owner's user id; -1 where the system gives none that can be
  // compared (Windows).
  int64_t owner = -1;
  // Which file it is: equal for two names of one file.
  uint64_t device = 0, file = 0;
};

// True where a file that is open without sharing deletion, as every file
// of ours is, can be neither renamed nor removed and gains no second name
// it could lose again (Windows): such a file is closed first. False on
// posix, where names and open files are apart.
bool OpenFilesKeepTheirNames();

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
  bool OpenBelow(const Dir& parent, const char* name, size_t n, bool make, bool* made);
  // A second handle on the directory other holds, by its handle.
  bool OpenSame(const Dir& other);
  // Takes over other's handle, leaving other closed.
  void TakeFrom(Dir* other);
  void Close();
  bool is_open() const { return handle_ != -1; }
  // The path the directory was reached by, for messages.
  const char* path() const { return path_ != nullptr ? path_ : ""; }

  EntryKind KindOf(const char* name) const;
  // Everything Inspect gives; false (kind kMissing) when nothing is there.
  bool Inspect(const char* name, EntryFacts* facts) const;
  // The facts of the directory itself.
  bool InspectSelf(EntryFacts* facts) const;
  // The CRC-32 of the regular file at name, opened never through a link
  // and without waiting (a FIFO or a device is refused at once): false
  // when it is no regular file or cannot be read. *size is what was read.
  bool Checksum(const char* name, uint64_t* size, uint32_t* crc) const;
  // The bytes of the regular file at name, at most limit of them, read as
  // Checksum reads: *data is from malloc (the caller frees it). False when
  // it is no regular file, is longer or cannot be read.
  bool ReadWhole(const char* name, size_t limit, char** data, size_t* n) const;
  // True when a live program holds name as its own while it works: a
  // replacement holds its mark, its staged files and its staging
  // directory so (see HoldAsOwn).
  bool InUse(const char* name) const;
  // Signals that this process works in the directory and its files are
  // its own until the handle closes (InUse then says so).
  bool HoldAsOwn();
  // Calls each(context, name) for every name in the directory but "." and
  // "..", read through the handle, never by path (on Windows: by the path
  // of a directory this handle keeps from being renamed).
  bool List(void (*each)(void* context, const char* name), void* context) const;
  // Makes a new directory, readable and writable by its owner alone, named
  // ".orvanel-TAG-" and eight letters and digits from the system's random
  // source, in parent, and opens it (held as this process's own). *name
  // receives its name.
  bool CreateFreshBelow(const Dir& parent, const char* tag, char* name, size_t size);
  // Makes this directory the process's current directory.
  bool Enter() const;
  // Flushes the directory's names to the disk, so that a rename that
  // follows never outlives a crash the names it needs (nothing to do on
  // Windows, whose file systems log their names).
  bool Sync() const;
  // Creates a new file named ".orvanel-TAG-..." (then "~" and for_name
  // when given) that did not exist, trying other numbers while the name is
  // taken. It is held as this process's own while it is open (InUse).
  bool CreateFresh(const char* tag, FreshFile* file, const char* for_name = nullptr) const;
  // A fresh unused name, as CreateFresh makes, without making anything
  // (for a rename or link target that must not exist).
  void FreshName(const char* tag, char* out, size_t size, const char* for_name = nullptr) const;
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

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_SAFE_DIR_H_
