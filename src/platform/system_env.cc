// The platform's Env: each call goes to the half of the seam built for this
// system (posix or win32), which turns the system's answer into a Windows
// system error code.

#include <memory>

#include "platform/env.h"
#include "platform/system_calls.h"
#include "platform/system_clock.h"
#include "platform/system_file.h"

namespace orvanel {

namespace {

// Wraps the bare codes of the system_calls.h functions: 0 turns into success, any other value into
// that failure. SystemFile's functions return a Status already and do not pass through here.
Status Of(unsigned long code) { return Status::FromCode(code); }

// Hands the raw pointer of an open to the caller's owner and passes the result on. The reset runs
// on failure too: `file` is null then, so *out ends up empty, not still holding an earlier File.
// That earlier File is closed only here, after the new open was tried, so it still has its share
// mode and locks during the attempt.
Status Opened(Status s, File* file, std::unique_ptr<File>* out) {
  out->reset(file);
  return s;
}

// Keeps no data of its own, so the one object Default() makes can serve every caller without a
// lock here.
class SystemEnv final : public Env {
 public:
  Status OpenFile(const char* path, File::Mode mode, std::unique_ptr<File>* out) override {
    File* file = nullptr;
    Status s = SystemFile::Open(path, mode, &file);
    return Opened(s, file, out);
  }
  Status OpenExclusive(const char* path, File::Making making, const LockRange* ranges, size_t count,
                       std::unique_ptr<File>* out) override {
    File* file = nullptr;
    Status s = SystemFile::OpenExclusive(path, making, ranges, count, &file);
    return Opened(s, file, out);
  }
  // The answer comes in two parts: a file that a writer holds is a success with *held true, and a
  // failed Status means that the question itself could not be settled.
  Status TestExclusive(const char* path, const LockRange* ranges, size_t count,
                       bool* held) override {
    return SystemFile::TestExclusive(path, ranges, count, held);
  }
  // The orvanel:: is needed here and below: inside the class the plain name finds the member,
  // which hides the free function of the same name.
  Status RemoveFile(const char* path) override { return Of(orvanel::RemoveFile(path)); }
  Status CopyWholeFile(const char* from, const char* to) override {
    return Of(orvanel::CopyWholeFile(from, to));
  }
  Status CopyToNewFile(const char* from, const char* to) override {
    return Of(orvanel::CopyToNewFile(from, to));
  }
  Status RenameFile(const char* from, const char* to) override {
    return Of(orvanel::RenameFile(from, to));
  }
  Status FindFirstMatch(const char* pattern_path, std::string* name) override {
    return Of(orvanel::FindFirstMatch(pattern_path, name));
  }
  // Gives no code, so the reason for a refusal is lost. Without the orvanel:: this one would still
  // compile, and would call itself without end.
  bool CanOpenForReadWrite(const char* path) override { return orvanel::CanOpenForReadWrite(path); }
  Status SameFile(const char* a, const char* b, bool* same) override {
    return Of(orvanel::SameFile(a, b, same));
  }
  Status MakeDir(const char* path) override { return Of(orvanel::MakeDir(path)); }
  Status RemoveEmptyDir(const char* path) override { return Of(orvanel::RemoveEmptyDir(path)); }
  Status ListDirectory(const char* path, std::vector<DirectoryEntry>* entries) override {
    return Of(orvanel::ListDirectory(path, entries));
  }
  Status SyncDirectory(const char* path) override { return Of(orvanel::SyncDirectory(path)); }
  Status ChangeCurrentDirectory(const char* path) override {
    return Of(orvanel::ChangeCurrentDirectory(path));
  }
  Status CurrentDirectory(std::string* out) override { return Of(orvanel::CurrentDirectory(out)); }
  Status AbsolutePath(const char* path, std::string* out) override {
    return Of(orvanel::AbsolutePath(path, out));
  }
  Status ComparablePath(const char* path, std::string* out) override {
    return Of(orvanel::ComparablePath(path, out));
  }
  Status RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                    int* exit_status) override {
    return Of(orvanel::RunProgram(path, arguments, exit_status));
  }
  CivilDate LocalDate() override { return SystemLocalDate(); }
  // The wait in SystemFile::OpenExclusive measures its deadline with this clock and pauses with
  // the sleep below, both through Env::Current(). An Env that replaces one must keep the two in
  // step: if sleeping does not move the clock, that wait cannot run out.
  uint64_t MonotonicMilliseconds() override { return SystemMonotonicMilliseconds(); }
  void SleepMilliseconds(unsigned milliseconds) override { SystemSleepMilliseconds(milliseconds); }
};

}  // namespace

// The first call makes the object, and the language has threads that arrive meanwhile wait for it,
// so all get the same pointer. It stays the library's: a caller must not delete it.
Env* Env::Default() {
  // Never destroyed: Files and tables of static objects may use it to the
  // very end of the program.
  static Env* const env = new SystemEnv;
  return env;
}

}  // namespace orvanel
