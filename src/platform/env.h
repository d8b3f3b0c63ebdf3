// The library's one seam to the operating system: files, directories,
// processes and the clock, behind one object. Everything above src/platform
// reaches the system through Env::Current(); the posix and win32 halves
// each give the one Env::Default() of their platform.
//
// Tests put an EnvWrapper of their own in place (ScopedEnv) to make the
// system fail where it cannot be made to fail on demand: a full disk at the
// n-th write, a rename refused, a read cut short. Nothing outside the
// program chooses the seam: no variable of the environment, no file.
//
// What no test needs to fake stays outside: how paths are spelled here
// (directory.h) and where a character of the system code page starts
// (filesystem.h). The tools' own seams (the packaging tools' file_util, the
// command's host) name files in UTF-8 through the system's wide calls, and
// the extractor links no library: they keep their own.
//
// Paths are given as the catalog forms them, with "\" between a directory
// and a name; the posix half turns every "\" into "/" before it calls the
// system. Every failure is a Windows system error code (system_error.h) on
// both platforms, so that messages carry the same numbers everywhere: a
// path whose directory is missing gives 3 (kPathNotFound), a missing file 2
// (kFileNotFound), an existing directory 183 (kAlreadyExists).

#ifndef ORVANEL_PLATFORM_ENV_H_
#define ORVANEL_PLATFORM_ENV_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/status.h"

namespace orvanel {

struct DirectoryEntry {
  std::string name;
  // A symbolic link is not a directory, whatever it points to: removing the
  // files of a directory then removes the link and leaves its target alone.
  bool is_directory;
};

// A day of the local calendar.
struct CivilDate {
  int year;   // e.g. 2026
  int month;  // 1-12
  int day;    // 1-31
};

class Env {
 public:
  Env() = default;
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  virtual ~Env();

  // This platform's seam. Made once and never destroyed, so that it
  // outlives every object that uses it.
  static Env* Default();

  // The seam the library calls now: Default(), unless a ScopedEnv has put
  // another in its place.
  static Env* Current();

  // --- Files read and written in place (see file.h) ---------------------

  // Opens `path` as `mode` says, for others to read and write as well;
  // only a plain file, and for writing never through a link (file.h): 1920
  // (kNotPlainFile) otherwise.
  virtual Status OpenFile(const char* path, File::Mode mode, std::unique_ptr<File>* out) = 0;

  // Opens `path` for reading and writing as its one writer, without
  // truncating it, found or made as `making` says and refused as a writer
  // is (file.h: a link, pipe or device at the name is 1920), and takes
  // without blocking every signal of exclusive use: on posix `flock`
  // LOCK_EX and an open-file-description write lock on each range; on
  // Windows the handle denies write sharing to every other opener and
  // `LockFileEx` holds each range that does not cover data. The signals are
  // held until the File is destroyed, whatever else of the file this
  // process opens or closes. While one of them is held elsewhere the
  // attempt is repeated until the wait set by File::SetExclusiveWait has
  // passed, and then fails with 32 (kSharingViolation); when the holder is
  // another File of this process it fails with 32 at once, since that
  // holder cannot let go while this thread waits.
  virtual Status OpenExclusive(const char* path, File::Making making, const LockRange* ranges,
                               size_t count, std::unique_ptr<File>* out) = 0;

  // Whether another writer holds `path` now, asked without taking
  // anything (see File::TestExclusive). Success with *held false when the
  // file does not exist.
  virtual Status TestExclusive(const char* path, const LockRange* ranges, size_t count,
                               bool* held) = 0;

  // --- Whole files by name ------------------------------------------------

  // Removes the file at `path`: 2 when there is no such file, 5 when it is
  // a directory or protected.
  virtual Status RemoveFile(const char* path) = 0;

  // Copies the whole content of the file `from` to `to`, creating `to` or
  // replacing what it held. The source may be open elsewhere for reading
  // and writing (tables are copied while the catalog has them open). On
  // posix the copy gets the source's permission bits, so a program stays
  // executable. Copying a file onto itself is refused (32,
  // kSharingViolation) rather than emptying it. A copy that fails part way
  // removes what it wrote. Only plain files, as file.h has them: the source
  // read as a reader reads, `to` written as a writer writes, never through
  // a link at its name (1920, kNotPlainFile).
  virtual Status CopyWholeFile(const char* from, const char* to) = 0;

  // As CopyWholeFile, but `to` must be a new name: it is created only when
  // nothing has that name, never through a link (or on Windows a reparse
  // point) planted there, and 183 (kAlreadyExists) is returned when
  // something does, for the caller to try another name.
  virtual Status CopyToNewFile(const char* from, const char* to) = 0;

  // Gives the file `from` the name `to`, replacing a file of that name in
  // one step: a reader of `to` sees either the old or the new file, never
  // a mix. Names compare without regard to case, as on Windows: on posix a
  // file whose name differs from `to` only in case is the one replaced.
  // Both names must be on one volume.
  virtual Status RenameFile(const char* from, const char* to) = 0;

  // Searches a directory for its first entry whose name matches a pattern.
  // `pattern_path` is a directory, "\" and the pattern, as in
  // "C:\incoming\CAT_*.*"; a pattern without directory searches the
  // current directory. "*" stands for any run of characters and "?" for
  // any one; names are compared without regard to case, and a pattern
  // ending in ".*" also matches a name without a dot, so "*.*" matches
  // every name. The first is the first in name order (PrecedesInNameOrder
  // in dos_pattern.h), whatever order the system lists the directory in,
  // so that one directory gives one answer everywhere. *name receives the
  // entry's name (without directory); 2 when no entry matches, 3 when the
  // directory is missing.
  virtual Status FindFirstMatch(const char* pattern_path, std::string* name) = 0;

  // True when `path` is a file that can be opened for reading and writing
  // while others may read and write it too, or a directory that can be
  // opened the same way (on Windows through the backup-semantics flag; on
  // posix, one this process may read and write).
  virtual bool CanOpenForReadWrite(const char* path) = 0;

  // *same receives whether `a` and `b` name the same existing file or
  // directory (through different spellings or links too); success with
  // *same false when either does not exist.
  virtual Status SameFile(const char* a, const char* b, bool* same) = 0;

  // --- Directories ----------------------------------------------------------

  // Makes the one directory `path`, with default security; its parent must
  // exist.
  virtual Status MakeDir(const char* path) = 0;

  // Removes the directory `path`, which must be empty (145, kDirNotEmpty,
  // otherwise).
  virtual Status RemoveEmptyDir(const char* path) = 0;

  // Replaces *entries with the entries of the directory `path`, in no
  // particular order, without "." and "..". 3 when the directory is
  // missing.
  virtual Status ListDirectory(const char* path, std::vector<DirectoryEntry>* entries) = 0;

  // Forces the directory entries of `path` (the names made, replaced or
  // removed in it) to the device: on posix the directory is synced; on
  // Windows, where RenameFile already writes its change through, nothing is
  // left to do.
  virtual Status SyncDirectory(const char* path) = 0;

  // Makes `path` the process's current directory.
  virtual Status ChangeCurrentDirectory(const char* path) = 0;

  // *out receives the process's current directory, absolute.
  virtual Status CurrentDirectory(std::string* out) = 0;

  // *out receives `path` made absolute against the current directory; a
  // path that already is absolute is given back as it is.
  virtual Status AbsolutePath(const char* path, std::string* out) = 0;

  // *out receives `path` made absolute and normalised as text, for
  // comparing paths that may not exist yet: "/" and "\" made one "\", "."
  // and ".." resolved without looking at the disk (so without following
  // links), no final separator except at a root; on Windows ASCII letters
  // upper-cased, as names compare there. Two spellings of one path give
  // one text, and a directory's text followed by "\" (unless it already
  // ends in one, as a root does) starts the text of everything inside it.
  virtual Status ComparablePath(const char* path, std::string* out) = 0;

  // --- Processes --------------------------------------------------------------

  // Runs the program at `path` (a full path, as the catalog forms it; the
  // search path is not consulted) with `arguments`, in this process's
  // current directory and environment, inheriting no handles, with its
  // window hidden, and waits without a time limit until it has ended.
  //
  // Success when the program ran, whatever it then did; *exit_status (when
  // not null) receives its exit status. Otherwise the program could not be
  // started (missing, not executable, not a program) and the code says
  // why: 2 for a missing program (also when its directory is missing), 5
  // for one that may not be run, 193 for a file that is no program.
  //
  // Windows: the command line is the path in double quotes followed by
  // each argument after a blank, as they stand. Posix: the arguments are
  // passed as a vector, never through a shell.
  virtual Status RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                            int* exit_status) = 0;

  // --- The clock --------------------------------------------------------------

  // Today in the local time zone, as a table's header records its last
  // change.
  virtual CivilDate LocalDate() = 0;

  // Milliseconds of a clock that only moves forward, from an origin of its
  // own, and a pause of the calling thread: what a bounded wait for a
  // writer's signals measures and spends (file.h), so that a test's seam
  // can run the wait on a clock of its own instead of the wall's.
  virtual uint64_t MonotonicMilliseconds() = 0;
  virtual void SleepMilliseconds(unsigned milliseconds) = 0;
};

// An Env that hands every call to another: tests derive from it and
// override only what they make fail.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* target() const { return target_; }

  Status OpenFile(const char* path, File::Mode mode, std::unique_ptr<File>* out) override;
  Status OpenExclusive(const char* path, File::Making making, const LockRange* ranges, size_t count,
                       std::unique_ptr<File>* out) override;
  Status TestExclusive(const char* path, const LockRange* ranges, size_t count,
                       bool* held) override;
  Status RemoveFile(const char* path) override;
  Status CopyWholeFile(const char* from, const char* to) override;
  Status CopyToNewFile(const char* from, const char* to) override;
  Status RenameFile(const char* from, const char* to) override;
  Status FindFirstMatch(const char* pattern_path, std::string* name) override;
  bool CanOpenForReadWrite(const char* path) override;
  Status SameFile(const char* a, const char* b, bool* same) override;
  Status MakeDir(const char* path) override;
  Status RemoveEmptyDir(const char* path) override;
  Status ListDirectory(const char* path, std::vector<DirectoryEntry>* entries) override;
  Status SyncDirectory(const char* path) override;
  Status ChangeCurrentDirectory(const char* path) override;
  Status CurrentDirectory(std::string* out) override;
  Status AbsolutePath(const char* path, std::string* out) override;
  Status ComparablePath(const char* path, std::string* out) override;
  Status RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                    int* exit_status) override;
  CivilDate LocalDate() override;
  uint64_t MonotonicMilliseconds() override;
  void SleepMilliseconds(unsigned milliseconds) override;

 private:
  Env* target_;
};

// A File that hands every call to another, for the files an EnvWrapper
// opens. Its MappedAt forwards too: a wrapper that must see every store
// overrides it to return null, and the stores then come through Write.
class FileWrapper : public File {
 public:
  explicit FileWrapper(std::unique_ptr<File> target) : target_(std::move(target)) {}
  File* target() const { return target_.get(); }

  Status Read(uint64_t offset, void* buf, size_t n, size_t* got) override;
  Status Write(uint64_t offset, const void* buf, size_t n) override;
  Status Size(uint64_t* size) override;
  Status Truncate(uint64_t size) override;
  Status Sync() override;
  char* MappedAt(uint64_t offset, size_t n) override;

 private:
  std::unique_ptr<File> target_;
};

// Puts `env` in the place of Env::Current() for its own lifetime, and the
// one before back at its end. For tests: made before the code under test
// runs and ended after it, on the thread that runs it; `env` must outlive
// every File opened through it.
class ScopedEnv {
 public:
  explicit ScopedEnv(Env* env);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  Env* previous_;
};

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_ENV_H_
