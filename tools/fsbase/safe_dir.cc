/*
 * Makes names and files that nobody else has yet, and looks after the handles and paths behind Dir
 * and FreshFile. A name is built first, then creation is attempted under it, and a name already
 * taken leads to another attempt. The system calls themselves come from system.h. A handle of -1
 * means closed, and Close restores that state, so that the destructors can run after an explicit
 * Close.
 */
#include "fsbase/safe_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fsbase/message.h"
#include "fsbase/system.h"

namespace orvanel::fsbase {

// Takes n bytes of name, which need no terminator, and returns a malloc block, or null when memory
// runs out. "a/b" with a name of 3 bytes takes 3 + 1 + 3 + 1 = 8 bytes; after "a/" no separator is
// added.
char* JoinPath(const char* dir, const char* name, size_t n) {
  const size_t d = std::strlen(dir);
  const bool sep = d > 0 && dir[d - 1] != '/' && dir[d - 1] != '\\';
  char* p = static_cast<char*>(std::malloc(d + sep + n + 1));
  if (p == nullptr) return nullptr;
  std::memcpy(p, dir, d);
  if (sep) p[d] = '/';
  std::memcpy(p + d + sep, name, n);
  p[d + sep + n] = '\0';
  return p;
}

namespace {

// Numbers differ between processes and between calls, so that two
// extractions side by side rarely try the same name.
void MakeName(const char* tag, unsigned attempt, const char* for_name, char* out, size_t size) {
  // The counter and attempt both rise within one loop of tries, so a counter at 5 yields 5, then
  // 7, then 9.
  static unsigned counter = 0;
  // Names are formatted by Message, not printf: a static Windows build's
  // printf brings 20 KB of floating-point formatting into the extractor.
  Message text;
  text.Set() << ".orvanel-" << tag << "-" << uint64_t{ProcessNumber()} << "-"
             << uint64_t{counter++ + attempt};
  const size_t n = std::strlen(text.c_str());
  if (size == 0) return;
  const size_t kept = n < size ? n : size - 1;
  std::memcpy(out, text.c_str(), kept);
  out[kept] = '\0';
  // A name too long to carry is left out: such a file is no catalog's.
  if (for_name != nullptr && n + 1 + std::strlen(for_name) < size) {
    out[n] = '~';
    std::memcpy(out + n + 1, for_name, std::strlen(for_name) + 1);
  }
}

constexpr unsigned kAttempts = 1000;

// A name that does not fit is refused here, not shortened as in MakeName, since a cut would drop
// random letters.
bool MakeRandomName(const char* tag, char* out, size_t size) {
  char letters[9];
  if (!RandomLetters(letters)) return false;
  Message text;
  text.Set() << ".orvanel-" << tag << "-" << letters;
  const size_t n = std::strlen(text.c_str());
  if (n >= size) return false;
  std::memcpy(out, text.c_str(), n + 1);
  return true;
}

}  // namespace

bool Dir::OpenSame(const Dir& other) {
  Close();
  intptr_t copy = -1;
  if (!DuplicateNative(other.handle_, &copy)) return false;
  handle_ = copy;
  path_ = DirPath(other.path());
  return true;
}

bool Dir::CreateFresh(const char* tag, FreshFile* file, const char* for_name) const {
  file->Close();
  for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
    MakeName(tag, attempt, for_name, file->name_, sizeof file->name_);
    if (CreateNewFile(*this, file->name_, &file->handle_)) return true;
    // Another number helps only against a taken name; other errors end the loop at once.
    if (errno != EEXIST) break;
  }
  const int why = errno;
  file->name_[0] = '\0';
  errno = why;
  return false;
}

bool Dir::Rename(const char* from, const char* to) const { return RenameFrom(*this, from, to); }

bool FreshFile::Close() {
  if (handle_ == -1) return true;
  const bool ok = CloseNative(handle_);
  handle_ = -1;
  return ok;
}

bool FreshFile::is_open() const { return handle_ != -1; }

void Dir::Close() {
  if (handle_ != -1) CloseNative(handle_);
  handle_ = -1;
  std::free(path_);
  path_ = nullptr;
}

void Dir::TakeFrom(Dir* other) {
  // Whatever was held is released first, or its handle and path would leak.
  Close();
  handle_ = other->handle_;
  path_ = other->path_;
  other->handle_ = -1;
  other->path_ = nullptr;
}

bool Dir::CreateFreshBelow(const Dir& parent, const char* tag, char* name, size_t size) {
  Close();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    if (!MakeRandomName(tag, name, size)) {
      errno = EIO;
      return false;
    }
    if (MakeOwnDirectory(parent, name)) {
      return OpenBelow(parent, name, std::strlen(name), false, nullptr) && HoldAsOwn();
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

void Dir::FreshName(const char* tag, char* out, size_t size, const char* for_name) const {
  for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
    MakeName(tag, attempt, for_name, out, size);
    // This only looks and reserves nothing: another program may still take the name before the
    // caller uses it.
    if (KindOf(out) == EntryKind::kMissing) return;
  }
}

}  // namespace orvanel::fsbase
