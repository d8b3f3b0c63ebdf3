// A file written whole beside the one it replaces. It is created under a
// fresh name in the same directory (see safe_dir.h), so that nothing planted
// there, at that name or any other, is ever written through, and is renamed
// over the old file only once complete, so that a failure leaves the old
// file as it was. The directory is the operator's choice and is opened once,
// following links as given; the last part of the path is replaced as a
// name, so a link there is replaced, never written through.

#ifndef ORVANEL_TOOLS_FSBASE_REPLACING_FILE_H_
#define ORVANEL_TOOLS_FSBASE_REPLACING_FILE_H_

#include "fsbase/safe_dir.h"

namespace orvanel::fsbase {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  // Removes the fresh file unless it was moved into place.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Opens the directory of path and creates the fresh file there. False,
  // with errno set, when either cannot be done.
  bool Create(const char* path);
  // The fresh file, open for writing.
  FreshFile* file() { return &file_; }
  // The fresh file's path, for messages.
  const char* fresh_path() const { return fresh_path_ != nullptr ? fresh_path_ : ""; }
  // Flushes the file to the disk and closes it: false when its bytes may not
  // all be there.
  bool Finish();
  // Renames the finished file to path, replacing what had the name.
  bool MoveIntoPlace();

 private:
  Dir dir_;
  FreshFile file_;
  char* name_ = nullptr;  // the last part of path
  char* fresh_path_ = nullptr;
  bool placed_ = false;
};

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_REPLACING_FILE_H_
