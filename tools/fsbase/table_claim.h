// The exclusive-use signals a table's writer takes, taken by a tool that is
// about to replace the table's files: whoever replaces a table is its
// writer, and refuses as a writer does when anybody else holds the table.
//
// On posix: flock LOCK_EX on the file (so an engine's shared flock, held for
// as long as it has the table open, counts as in use), and open-file-
// description write locks on the data file's bytes 0-999 999 999 and on byte
// 0x7FFFFFFE of either file. On Windows: a handle that denies others write
// sharing, and LockFileEx on byte 0x7FFFFFFE (a lock on data bytes would
// stop readers there). None of them waits.

#ifndef ORVANEL_TOOLS_FSBASE_TABLE_CLAIM_H_
#define ORVANEL_TOOLS_FSBASE_TABLE_CLAIM_H_

#include <cstdint>

#include "fsbase/safe_dir.h"

namespace orvanel::fsbase {

class TableClaim {
 public:
  enum class Result {
    kClaimed,
    kMissing,  // no such file: nothing was made
    kInUse,    // another program holds one of the signals
    kRefused,  // the file may not be opened for writing (errno says why)
  };

  TableClaim() = default;
  ~TableClaim() { Release(); }
  TableClaim(const TableClaim&) = delete;
  TableClaim& operator=(const TableClaim&) = delete;

  // Opens the existing table file name in dir for writing, never creating
  // it and never through a link, and takes the signals on it.
  Result Claim(const Dir& dir, const char* name);
  // The signals on a file this process made and holds open (a staged one).
  Result ClaimOpen(const Dir& dir, const char* name, intptr_t native);
  // Lets go of everything; the file keeps its bytes.
  void Release();
  bool held() const { return handle_ != -1; }

 private:
  intptr_t handle_ = -1;
  bool own_handle_ = false;
};

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_TABLE_CLAIM_H_
