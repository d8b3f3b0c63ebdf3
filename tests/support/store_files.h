// Index and data files that tests make or open for writing at a path, as a
// writer does in the files it holds: the library itself writes only in
// files its writer holds (File::OpenExclusive), so a test that wants one
// at a path opens the file here and keeps it beside the object that
// writes in it.

#ifndef ORVANEL_TESTS_SUPPORT_STORE_FILES_H_
#define ORVANEL_TESTS_SUPPORT_STORE_FILES_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/status.h"
#include "xbase/cdx/index_file.h"
#include "xbase/dbf/table_file.h"

namespace orvanel_test {

// An object of the store (IndexFile, TableFile) with the file it writes
// in; both go together, the object first.
template <typename T>
class WithFile {
 public:
  WithFile() = default;
  WithFile(WithFile&&) = default;
  WithFile& operator=(WithFile&& other) {
    reset();
    file_ = std::move(other.file_);
    object_ = std::move(other.object_);
    return *this;
  }
  ~WithFile() { reset(); }

  T* operator->() const { return object_.get(); }
  T& operator*() const { return *object_; }
  T* get() const { return object_.get(); }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    object_.reset();
    file_.reset();
  }

  // Opens the file at `path` as `mode` says, for an object to be made in it.
  orvanel::Status OpenFile(const std::string& path, orvanel::File::Mode mode) {
    reset();
    orvanel::File* file = nullptr;
    const orvanel::Status s = orvanel::Status::FromCode(orvanel::File::Open(path.c_str(), mode, &file));
    file_.reset(file);
    return s;
  }
  orvanel::File* file() const { return file_.get(); }
  std::unique_ptr<T>* object() { return &object_; }

 private:
  std::unique_ptr<orvanel::File> file_;
  std::unique_ptr<T> object_;
};

using IndexAt = WithFile<orvanel::IndexFile>;
using TableAt = WithFile<orvanel::TableFile>;

// A new index at `path` (any file there replaced) holding `tag` and
// `entries`, open for writing.
inline orvanel::Status CreateIndexAt(const std::string& path, const orvanel::TagDefinition& tag,
                                     std::vector<orvanel::IndexEntry> entries, IndexAt* out) {
  orvanel::Status s = out->OpenFile(path, orvanel::File::kCreateTruncate);
  if (s.ok()) s = orvanel::IndexFile::CreateIn(out->file(), tag, std::move(entries), out->object());
  if (!s.ok()) out->reset();
  return s;
}

// The index at `path`, its tag `tag_name` open for reading and, when
// `writable`, for writing.
inline orvanel::Status OpenIndexAt(const std::string& path, const char* tag_name, bool writable,
                                   IndexAt* out, orvanel::IndexLayout* layout = nullptr) {
  out->reset();
  if (!writable) return orvanel::IndexFile::Open(path.c_str(), tag_name, out->object(), layout);
  orvanel::Status s = out->OpenFile(path, orvanel::File::kReadWrite);
  if (s.ok()) s = orvanel::IndexFile::Attach(out->file(), tag_name, out->object(), layout);
  if (!s.ok()) out->reset();
  return s;
}

// A new empty table at `path` (any file there replaced), open for writing.
inline orvanel::Status CreateTableAt(const std::string& path,
                                     const std::vector<orvanel::FieldInfo>& fields, TableAt* out) {
  orvanel::Status s = out->OpenFile(path, orvanel::File::kCreateTruncate);
  if (s.ok()) s = orvanel::TableFile::CreateIn(out->file(), fields, out->object());
  if (!s.ok()) out->reset();
  return s;
}

// Appends one record and counts it, as a commit does.
inline orvanel::Status AppendRecord(orvanel::TableFile* table, const char* record) {
  orvanel::Status s = table->AppendUncounted(record);
  if (s.ok()) s = table->CountAppended();
  return s;
}

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_SUPPORT_STORE_FILES_H_
