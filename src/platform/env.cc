// What Env gives every platform: the current seam and its replacement by a
// test, the forwarding wrappers, and File's opens through the current seam.

#include "platform/env.h"

#include <atomic>
#include <utility>

namespace orvanel {

namespace {

// Null until a ScopedEnv puts a seam in place: then Default().
std::atomic<Env*> current_env{nullptr};

}  // namespace

Env::~Env() = default;

Env* Env::Current() {
  // The acquire load pairs with the release half of ScopedEnv's stores: a thread that sees the new
  // pointer also sees what was written to that seam before it was installed.
  Env* env = current_env.load(std::memory_order_acquire);
  return env != nullptr ? env : Default();
}

// The exchange installs `env` and fetches the seam it displaces in one step. Scopes nest as a
// stack: with A outside and B inside, B keeps A in previous_ and A keeps null, so ending B brings
// back A and ending A brings back Default(). Ended in another order, they would leave a pointer to
// a seam whose scope is over.
ScopedEnv::ScopedEnv(Env* env) : previous_(current_env.exchange(env, std::memory_order_acq_rel)) {}

ScopedEnv::~ScopedEnv() { current_env.store(previous_, std::memory_order_release); }

// --- File's opens, through the current seam --------------------------------

Status File::Open(const char* path, Mode mode, File** out) {
  std::unique_ptr<File> file;
  // The seam hands over a unique_ptr, and release() passes that ownership to the caller, who must
  // delete the File to close it. *out is assigned on failure too, so it becomes null whenever the
  // seam left `file` empty.
  Status s = Env::Current()->OpenFile(path, mode, &file);
  *out = file.release();
  return s;
}

Status File::OpenExclusive(const char* path, Making making, const LockRange* ranges, size_t count,
                           File** out) {
  std::unique_ptr<File> file;
  // Ownership passes as in Open; here deleting the File is also what ends the exclusive hold.
  Status s = Env::Current()->OpenExclusive(path, making, ranges, count, &file);
  *out = file.release();
  return s;
}

Status File::TestExclusive(const char* path, const LockRange* ranges, size_t count, bool* held) {
  return Env::Current()->TestExclusive(path, ranges, count, held);
}

// --- EnvWrapper ---------------------------------------------------------------

Status EnvWrapper::OpenFile(const char* path, File::Mode mode, std::unique_ptr<File>* out) {
  // The File comes back as the target made it, unwrapped. An override that must see its reads and
  // writes calls this first, then puts a FileWrapper around *out.
  return target_->OpenFile(path, mode, out);
}
Status EnvWrapper::OpenExclusive(const char* path, File::Making making, const LockRange* ranges,
                                 size_t count, std::unique_ptr<File>* out) {
  return target_->OpenExclusive(path, making, ranges, count, out);
}
Status EnvWrapper::TestExclusive(const char* path, const LockRange* ranges, size_t count,
                                 bool* held) {
  return target_->TestExclusive(path, ranges, count, held);
}
Status EnvWrapper::RemoveFile(const char* path) { return target_->RemoveFile(path); }
// The target runs this on itself, so virtual calls it makes on its own object do not come back to
// the wrapper's overrides. Overriding OpenFile alone therefore may not make a copy fail; override
// the copy as well.
Status EnvWrapper::CopyWholeFile(const char* from, const char* to) {
  return target_->CopyWholeFile(from, to);
}
Status EnvWrapper::CopyToNewFile(const char* from, const char* to) {
  return target_->CopyToNewFile(from, to);
}
Status EnvWrapper::RenameFile(const char* from, const char* to) {
  return target_->RenameFile(from, to);
}
Status EnvWrapper::FindFirstMatch(const char* pattern_path, std::string* name) {
  return target_->FindFirstMatch(pattern_path, name);
}
bool EnvWrapper::CanOpenForReadWrite(const char* path) {
  return target_->CanOpenForReadWrite(path);
}
Status EnvWrapper::SameFile(const char* a, const char* b, bool* same) {
  return target_->SameFile(a, b, same);
}
Status EnvWrapper::MakeDir(const char* path) { return target_->MakeDir(path); }
Status EnvWrapper::RemoveEmptyDir(const char* path) { return target_->RemoveEmptyDir(path); }
Status EnvWrapper::ListDirectory(const char* path, std::vector<DirectoryEntry>* entries) {
  return target_->ListDirectory(path, entries);
}
Status EnvWrapper::SyncDirectory(const char* path) { return target_->SyncDirectory(path); }
Status EnvWrapper::ChangeCurrentDirectory(const char* path) {
  return target_->ChangeCurrentDirectory(path);
}
Status EnvWrapper::CurrentDirectory(std::string* out) { return target_->CurrentDirectory(out); }
Status EnvWrapper::AbsolutePath(const char* path, std::string* out) {
  return target_->AbsolutePath(path, out);
}
Status EnvWrapper::ComparablePath(const char* path, std::string* out) {
  return target_->ComparablePath(path, out);
}
Status EnvWrapper::RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                              int* exit_status) {
  return target_->RunProgram(path, arguments, exit_status);
}
CivilDate EnvWrapper::LocalDate() { return target_->LocalDate(); }
// A test that replaces the clock should replace SleepMilliseconds with it, each sleep moving the
// clock on: a wait measured on a clock that stands still would not run out.
uint64_t EnvWrapper::MonotonicMilliseconds() { return target_->MonotonicMilliseconds(); }
void EnvWrapper::SleepMilliseconds(unsigned milliseconds) {
  target_->SleepMilliseconds(milliseconds);
}

// --- FileWrapper ----------------------------------------------------------------

Status FileWrapper::Read(uint64_t offset, void* buf, size_t n, size_t* got) {
  return target_->Read(offset, buf, n, got);
}
Status FileWrapper::Write(uint64_t offset, const void* buf, size_t n) {
  return target_->Write(offset, buf, n);
}
Status FileWrapper::Size(uint64_t* size) { return target_->Size(size); }
Status FileWrapper::Truncate(uint64_t size) { return target_->Truncate(size); }
Status FileWrapper::Sync() { return target_->Sync(); }
// Update, UpdatePieces and StorePatches are not virtual: called on the wrapper, they run on the
// wrapper and get here first. A non-null answer points into the target's mapping, and the bytes
// stored there pass by the wrapper's Write.
char* FileWrapper::MappedAt(uint64_t offset, size_t n) { return target_->MappedAt(offset, n); }

}  // namespace orvanel
