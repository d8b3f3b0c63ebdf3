// The base's seam to the operating system: what each half of it (posix/,
// win32/, chosen by folder) gives the code both systems share, beyond the
// functions of the public headers that a half defines itself. Nothing but
// the base includes this header.
//
// Handles are intptr_t throughout: a descriptor on posix, a HANDLE on
// Windows. A call that fails leaves errno saying why, as the public
// headers' calls do.

#ifndef ORVANEL_TOOLS_FSBASE_SYSTEM_H_
#define ORVANEL_TOOLS_FSBASE_SYSTEM_H_

#include <cstddef>
#include <cstdint>

#include "fsbase/catalog_files.h"
#include "fsbase/safe_dir.h"
#include "fsbase/table_claim.h"

namespace orvanel_maintenance {
struct WriterSignal;
}

namespace orvanel::fsbase {

// --- Given by each half -----------------------------------------------------

// The running process's number, for fresh names.
unsigned long ProcessNumber();
// The user the process acts as, to compare with EntryFacts::owner; -1
// where the system has none that compares (Windows).
int64_t ProcessOwner();
// Eight letters and digits from the system's random source, so that a
// directory's name cannot be guessed before it is made.
bool RandomLetters(char out[9]);

// Closes a file or directory handle; false when the system says it failed.
bool CloseNative(intptr_t handle);
// A second handle on what handle is open on, into *copy.
bool DuplicateNative(intptr_t handle, intptr_t* copy);

// Creates the file name in dir, which must not exist (errno EEXIST when it
// does), never through a link, open for writing, into *handle; held as
// this process's own while open (Dir::InUse).
bool CreateNewFile(const Dir& dir, const char* name, intptr_t* handle);
// Makes the directory name in parent, readable by its owner alone where
// the system says so; false with errno EEXIST when the name is taken.
bool MakeOwnDirectory(const Dir& parent, const char* name);
// Makes the one directory at path; errno says why it failed.
bool MakeOneDirectory(const char* path);

// A table claim's three steps. Opens the existing table file name in dir
// for writing, never creating it and never through a link (kClaimed when
// *handle is open); takes the signal that covers the whole file, where
// there is one besides the byte ranges (posix's flock); takes one of the
// byte-range signals.
TableClaim::Result OpenToClaim(const Dir& dir, const char* name, intptr_t* handle);
bool TakeWholeFileSignal(intptr_t handle);
bool TakeRangeSignal(intptr_t handle, const orvanel_maintenance::WriterSignal& signal);

// True when a writer holds the table file of the given kind at path.
bool WriterHolds(const char* path, TableFileKind kind);

// --- Given by the posix half to its own files -------------------------------

// True when another description (or process) holds a write lock on any of
// `length` bytes from `start` of the file open as descriptor `fd`. Takes
// nothing; a reader's shared lock does not count. False when the system
// cannot say. (A Windows lock is seen only by trying it.)
bool BytesWriteLocked(int fd, uint64_t start, uint64_t length);

// --- Given by the shared code to both halves --------------------------------

// dir "/" name (n bytes), in a buffer from malloc; no "/" is added after a
// dir that ends in a separator.
char* JoinPath(const char* dir, const char* name, size_t n);
// A directory's path as Dir keeps it: with a separator at its end.
inline char* DirPath(const char* path) { return JoinPath(path, "", 0); }

// The signals a writer holds on a table file of `kind`, *count of them: a
// data file's for kData, an index's for any other.
const orvanel_maintenance::WriterSignal* WriterSignalsOf(TableFileKind kind, size_t* count);

// How much of a file is read at a time.
constexpr size_t kReadChunk = 65536;

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_SYSTEM_H_
