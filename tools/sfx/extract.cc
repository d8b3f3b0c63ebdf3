#include "sfx/extract.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sfx/entry_name.h"
#include "zipfmt/dos_time.h"
#include "zipfmt/file_util.h"
#include "zipfmt/writer_probe.h"
#include "zipfmt/zip_reader.h"

namespace orvanel::sfx {

namespace {

// target_dir, "/" and the first n bytes of name, in a buffer from malloc.
class JoinedPath {
 public:
  JoinedPath(const char* dir, const char* name, size_t n) {
    const size_t dir_len = std::strlen(dir);
    const bool sep =
        dir_len > 0 && dir[dir_len - 1] != '/' && dir[dir_len - 1] != '\\';
    p_ = static_cast<char*>(std::malloc(dir_len + sep + n + 1));
    if (p_ == nullptr) return;
    std::memcpy(p_, dir, dir_len);
    if (sep) p_[dir_len] = '/';
    std::memcpy(p_ + dir_len + sep, name, n);
    p_[dir_len + sep + n] = '\0';
  }
  ~JoinedPath() { std::free(p_); }
  JoinedPath(const JoinedPath&) = delete;
  JoinedPath& operator=(const JoinedPath&) = delete;
  const char* get() const { return p_; }

 private:
  char* p_ = nullptr;
};

struct FileSink {
  std::FILE* file;
  const char* path;
};

bool WriteToFile(void* context, const unsigned char* data, size_t n,
                 zip::Message* error) {
  FileSink* s = static_cast<FileSink*>(context);
  if (n > 0 && std::fwrite(data, 1, n, s->file) != n) {
    error->Set() << "cannot write " << s->path << ": " << zip::LastErrorText();
    return false;
  }
  return true;
}

// Writes the entry to path, a new file; on failure removes it.
bool WriteFile(zip::ByteSource* source, const zip::Entry& entry,
               uint64_t data_offset, const char* path, zip::Message* error) {
  std::FILE* out = zip::OpenFile(path, "wb");
  if (out == nullptr) {
    error->Set() << "cannot create " << path << ": " << zip::LastErrorText();
    return false;
  }
  FileSink file_sink{out, path};
  const zip::Sink sink{&WriteToFile, &file_sink};
  bool ok = zip::DecodeEntry(source, entry, data_offset, &sink, error);
  if (std::fclose(out) != 0 && ok) {
    error->Set() << "cannot write " << path << ": " << zip::LastErrorText();
    ok = false;
  }
  if (!ok) {
    zip::RemoveFile(path);
    return false;
  }
  const int64_t mtime = zip::FromDosTime({entry.dos_time, entry.dos_date});
  if (mtime >= 0) zip::SetModificationTime(path, mtime);
  return true;
}

// Where entry i is written before it is renamed into place: beside its
// target, so that the rename stays on one file system, and numbered, so
// that two entries of one name never share it.
class PartPath {
 public:
  PartPath(const char* target, size_t i) {
    char digits[24];
    size_t d = 0;
    do {
      digits[d++] = static_cast<char>('0' + i % 10);
      i /= 10;
    } while (i > 0);
    char suffix[32];
    size_t m = 0;
    suffix[m++] = '.';
    while (d > 0) suffix[m++] = digits[--d];
    std::memcpy(suffix + m, ".part~", 7);
    m += 6;
    const size_t n = std::strlen(target);
    p_ = static_cast<char*>(std::malloc(n + m + 1));
    if (p_ == nullptr) return;
    std::memcpy(p_, target, n);
    std::memcpy(p_ + n, suffix, m + 1);
  }
  ~PartPath() { std::free(p_); }
  PartPath(const PartPath&) = delete;
  PartPath& operator=(const PartPath&) = delete;
  const char* get() const { return p_; }

 private:
  char* p_ = nullptr;
};

// Removes the part files of entries [begin, end) that were written.
void RemoveParts(const zip::Directory& dir, const char* target_dir,
                 size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i) {
    const zip::Entry& e = dir[i];
    if (e.IsDirectory()) continue;
    JoinedPath path(target_dir, e.name, e.name_size);
    if (path.get() == nullptr) continue;
    PartPath part(path.get(), i);
    if (part.get() != nullptr) zip::RemoveFile(part.get());
  }
}

bool OutOfMemory(zip::Message* error) {
  error->Set() << "out of memory";
  return false;
}

}  // namespace

bool ExtractArchive(zip::ByteSource* source, const char* target_dir,
                    zip::Message* error) {
  zip::Directory dir;
  if (!dir.Read(source, error)) return false;

  uint64_t* data_offsets = static_cast<uint64_t*>(
      std::malloc(sizeof(uint64_t) * (dir.size() ? dir.size() : 1)));
  if (data_offsets == nullptr) return OutOfMemory(error);
  struct Release {
    void* p;
    ~Release() { std::free(p); }
  } release{data_offsets};

  for (size_t i = 0; i < dir.size(); ++i) {
    const zip::Entry& e = dir[i];
    if (const char* why = CheckEntryName(e.name, e.name_size)) {
      error->Set() << "refusing entry \"" << e.quoted_name() << "\": its name "
                   << why << "; nothing was extracted";
      return false;
    }
    if (!zip::LocateData(source, dir, e, &data_offsets[i], error)) return false;
    if (e.IsDirectory() && e.uncompressed_size != 0) {
      error->Set() << "damaged archive: directory entry \"" << e.quoted_name()
                   << "\" holds data";
      return false;
    }
    if (!zip::DecodeEntry(source, e, data_offsets[i], nullptr, error)) {
      return false;
    }
  }

  // A table that another program is writing is not replaced under it, nor
  // a file that cannot be renamed over.
  for (size_t i = 0; i < dir.size(); ++i) {
    const zip::Entry& e = dir[i];
    if (e.IsDirectory()) continue;
    JoinedPath path(target_dir, e.name, e.name_size);
    if (path.get() == nullptr) return OutOfMemory(error);
    if (zip::HeldByWriter(path.get())) {
      error->Set() << "refusing to replace " << path.get()
                   << ": another program is writing it; nothing was extracted";
      return false;
    }
    // Found now rather than part way through the renames below, which
    // would leave old and new files mixed.
    if (zip::HeldAgainstReplacing(path.get())) {
      error->Set() << "refusing to replace " << path.get()
                   << ": another program has it open and it cannot be "
                      "replaced while open; nothing was extracted";
      return false;
    }
  }

  // Every file is written in full beside its target first; only then are
  // they renamed into place, so that a failure part way leaves the old
  // files as they were and nothing is ever truncated in place.
  for (size_t i = 0; i < dir.size(); ++i) {
    const zip::Entry& e = dir[i];
    size_t slash = e.name_size;
    while (slash > 0 && e.name[slash - 1] != '/') --slash;
    if (slash > 1) {
      JoinedPath parent(target_dir, e.name, slash - 1);
      if (parent.get() == nullptr) return OutOfMemory(error);
      if (!zip::MakeDirectories(parent.get())) {
        error->Set() << "cannot make directory " << parent.get() << ": "
                     << zip::LastErrorText();
        RemoveParts(dir, target_dir, 0, i);
        return false;
      }
    }
    if (e.IsDirectory()) continue;
    JoinedPath path(target_dir, e.name, e.name_size);
    if (path.get() == nullptr) return OutOfMemory(error);
    PartPath part(path.get(), i);
    if (part.get() == nullptr ||
        !WriteFile(source, e, data_offsets[i], part.get(), error)) {
      RemoveParts(dir, target_dir, 0, i);
      if (part.get() == nullptr) return OutOfMemory(error);
      return false;
    }
  }
  for (size_t i = 0; i < dir.size(); ++i) {
    const zip::Entry& e = dir[i];
    if (e.IsDirectory()) continue;
    JoinedPath path(target_dir, e.name, e.name_size);
    PartPath part(path.get() != nullptr ? path.get() : "", i);
    if (path.get() == nullptr || part.get() == nullptr ||
        !zip::RenameFile(part.get(), path.get())) {
      error->Set() << "cannot replace "
                   << (path.get() != nullptr ? path.get() : "a file") << ": "
                   << zip::LastErrorText();
      if (i > 0) *error << "; the files before it were replaced";
      RemoveParts(dir, target_dir, i, dir.size());
      return false;
    }
  }
  return true;
}

}  // namespace orvanel::sfx
