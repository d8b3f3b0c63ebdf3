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

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/status.h"

namespace orvanel {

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

  // Opens `path` as `mode` says, for others to read and write as well.
  virtual Status OpenFile(const char* path, File::Mode mode, std::unique_ptr<File>* out) = 0;

  // Opens `path` for reading and writing as its one writer, without
  // truncating it (created empty when missing and `create`), and takes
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
  virtual Status OpenExclusive(const char* path, bool create, const LockRange* ranges,
                               size_t count, std::unique_ptr<File>* out) = 0;

  // Whether another writer holds `path` now, asked without taking
  // anything (see File::TestExclusive). Success with *held false when the
  // file does not exist.
  virtual Status TestExclusive(const char* path, const LockRange* ranges, size_t count,
                               bool* held) = 0;

  // --- Whole files by name ------------------------------------------------

  // 2 when there is no such file, 5 when it is a directory or protected.
  virtual Status RemoveFile(const char* path) = 0;

  // Copies the whole content of `from` to `to`, creating `to` or replacing
  // what it held. The source may be open elsewhere for reading and writing
  // (tables are copied while the catalog has them open). On posix the copy
  // gets the source's permission bits, so a program stays executable.
  // Copying a file onto itself is refused (32) rather than emptying it. A
  // copy that fails part way removes what it wrote.
  virtual Status CopyWholeFile(const char* from, const char* to) = 0;

  // Gives `from` the name `to`, replacing a file of that name in one step:
  // a reader of `to` sees either the old or the new file, never a mix.
  // Names compare without regard to case, as on Windows: on posix a file
  // whose name differs from `to` only in case is the one replaced. Both
  // names must be on one volume.
  virtual Status RenameFile(const char* from, const char* to) = 0;

  // The first entry of a directory, in name order, whose name matches a
  // DOS pattern: `pattern_path` is a directory, "\" and the pattern (see
  // FindFirstMatch in filesystem.h). 2 when no entry matches, 3 when the
  // directory is missing.
  virtual Status FindFirstMatch(const char* pattern_path, std::string* name) = 0;

  // True when `path` is a file, or a directory, that can be opened for
  // reading and writing while others may read and write it too.
  virtual bool CanOpenForReadWrite(const char* path) = 0;

  // *same receives whether `a` and `b` name the same existing file or
  // directory (through different spellings or links too); false when
  // either does not exist.
  virtual Status SameFile(const char* a, const char* b, bool* same) = 0;

  // --- Directories ----------------------------------------------------------

  // Makes the one directory `path`; its parent must exist.
  virtual Status MakeDir(const char* path) = 0;
  // 145 (kDirNotEmpty) unless the directory is empty.
  virtual Status RemoveEmptyDir(const char* path) = 0;
  // The entries of `path` in no particular order, without "." and "..".
  virtual Status ListDirectory(const char* path, std::vector<DirectoryEntry>* entries) = 0;
  // Forces the names made, replaced or removed in `path` to the device.
  virtual Status SyncDirectory(const char* path) = 0;

  virtual Status ChangeCurrentDirectory(const char* path) = 0;
  // The process's current directory, absolute.
  virtual Status CurrentDirectory(std::string* out) = 0;
  // `path` made absolute against the current directory.
  virtual Status AbsolutePath(const char* path, std::string* out) = 0;
  // `path` made absolute and normalised as text (see ComparablePath in
  // directory.h), for comparing paths that may not exist yet.
  virtual Status ComparablePath(const char* path, std::string* out) = 0;

  // --- Processes --------------------------------------------------------------

  // Runs the program at `path` with `arguments` and waits for its end (see
  // RunProgram in process.h). Success when it ran, whatever it then did;
  // else why it could not start.
  virtual Status RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                            int* exit_status) = 0;

  // --- The clock --------------------------------------------------------------

  // Today in the local time zone, as a table's header records its last
  // change.
  virtual CivilDate LocalDate() = 0;
};

// An Env that hands every call to another: tests derive from it and
// override only what they make fail.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env* target) : target_(target) {}
  Env* target() const { return target_; }

  Status OpenFile(const char* path, File::Mode mode, std::unique_ptr<File>* out) override;
  Status OpenExclusive(const char* path, bool create, const LockRange* ranges, size_t count,
                       std::unique_ptr<File>* out) override;
  Status TestExclusive(const char* path, const LockRange* ranges, size_t count,
                       bool* held) override;
  Status RemoveFile(const char* path) override;
  Status CopyWholeFile(const char* from, const char* to) override;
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

  unsigned long Read(uint64_t offset, void* buf, size_t n, size_t* got) override;
  unsigned long Write(uint64_t offset, const void* buf, size_t n) override;
  unsigned long Size(uint64_t* size) override;
  unsigned long Truncate(uint64_t size) override;
  unsigned long Sync() override;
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
