// The operating-system seam for files that the library reads and writes in
// place: table data files, their indexes and the service lookup file.
//
// Paths are given as the catalog forms them, with "\" between a directory and
// a name; the posix half turns every "\" into "/" before it calls the system.
// Every failure is reported as a Windows system error code (0 = success) on
// both platforms, so that messages carry the same numbers everywhere.

#ifndef ORVANEL_PLATFORM_FILE_H_
#define ORVANEL_PLATFORM_FILE_H_

#include <cstddef>
#include <cstdint>

#include "platform/status.h"

namespace orvanel {

// A byte range that a writer holds exclusively, as a signal to other
// programs that follow the same convention. `covers_data`: the range
// includes bytes that are read and written. Such a range is held only
// where byte-range locks are advisory (posix); on Windows, where a lock
// stops every other reader of those bytes, the open's share mode carries
// that signal instead.
struct LockRange {
  uint64_t offset;
  uint64_t length;
  bool covers_data;
};

// A few bytes to store at an offset of a file (File::StorePatches).
struct FilePatch {
  uint64_t offset;
  const uint8_t* bytes;
  size_t n;
};

// What may stand at a file's name. Writers open only a plain file, never
// through a link (on Windows a reparse point) at the name, so that a link
// planted where a table or the lookup file goes cannot send their bytes to
// another file; a file they make is made new (O_EXCL, CREATE_NEW), never
// taken over from whoever made the name first. Readers follow a link, which
// changes nothing. Nobody opens a pipe or a device: the open does not wait
// for one (O_NONBLOCK on posix) and is refused at once. Either refusal is
// 1920 (kNotPlainFile); a directory is 5 (kAccessDenied), as Windows has it.
class File {
 public:
  enum Mode {
    kReadOnly,       // existing file, reading only
    kReadWrite,      // existing file, reading and writing
    kCreateTruncate  // created, or emptied when it exists; reading and writing
  };

  // What OpenExclusive finds at its path.
  enum Making {
    kOpenOnly,    // an existing file; 2 when there is none
    kOpenOrMake,  // an existing file, or one made empty when there is none
    kMakeNew      // a file made now: 183 (kAlreadyExists) when the name is taken
  };

  // The three below are Env::Current()'s OpenFile, OpenExclusive and
  // TestExclusive (see env.h) for callers that keep a raw File: 0 on
  // success with *out set, else the system error code with *out null.
  static Status Open(const char* path, Mode mode, File** out);

  static Status OpenExclusive(const char* path, Making making, const LockRange* ranges,
                              size_t count, File** out);

  // Whether another writer holds `path` now, asked without taking
  // anything: on posix whether any lock conflicts with a write lock on one
  // of the ranges, or anybody holds a flock on it, shared or exclusive
  // (seen in /proc/locks, for holders in this pid namespace); on Windows
  // whether an open asking for write access is refused by another opener's
  // share mode (closed again at once). 0 with *held false when the file
  // does not exist.
  static Status TestExclusive(const char* path, const LockRange* ranges, size_t count, bool* held);

  // How long OpenExclusive keeps trying (2000 ms unless changed); tests
  // shorten it.
  static void SetExclusiveWait(unsigned milliseconds);

  File(const File&) = delete;
  File& operator=(const File&) = delete;
  virtual ~File() = default;  // closes

  // Reads up to n bytes at offset; *got receives how many were read (fewer
  // only at the end of the file).
  virtual Status Read(uint64_t offset, void* buf, size_t n, size_t* got) = 0;
  // Writes all n bytes at offset, extending the file where needed.
  virtual Status Write(uint64_t offset, const void* buf, size_t n) = 0;
  // Overwrites n bytes at offset, as Write does, and in the same cache that
  // readers read. A File held by OpenExclusive stores bytes the file
  // already holds through a shared writable mapping of the file, without a
  // system call, when that can never fault for want of space: on posix a
  // file system that overwrites in place (ext2-4, XFS, tmpfs), after every
  // hole in the file was given its blocks; on Windows a local NTFS file
  // neither sparse nor compressed. Bytes past what is so backed, and every
  // other file, go through Write. The mapping lives no longer than the
  // writer's hold: it goes with the File, and on Windows, where a mapped
  // file cannot be shortened, Truncate lets go of it first.
  Status Update(uint64_t offset, const void* buf, size_t n);
  // Update of `count` pieces of `piece` bytes each, laid end to end from
  // offset: stored piece by piece where Update would store, else joined
  // and written in one call.
  Status UpdatePieces(uint64_t offset, const uint8_t* const* pieces, size_t piece, size_t count);
  // Stores each patch where it lies, through the writer's mapping, when
  // that covers them all: a small change to pages the file holds then
  // costs its own bytes. False, with nothing stored, when it does not; the
  // caller then writes the whole pages through Update.
  bool StorePatches(const FilePatch* patches, size_t count);
  virtual Status Size(uint64_t* size) = 0;
  virtual Status Truncate(uint64_t size) = 0;
  // Forces what was written to the device.
  virtual Status Sync() = 0;

  // Where n bytes at offset can be stored through the writer's mapping
  // (mapping as needed), or null where they must be written. Only Update,
  // StorePatches, wrappers that forward it, and the index's stores of the
  // few bytes an append changes call it; the place is good until the next
  // call or a Truncate.
  virtual char* MappedAt(uint64_t offset, size_t n) { return nullptr; }

 protected:
  File() = default;
};

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_FILE_H_
