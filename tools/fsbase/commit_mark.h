// The commit mark: the file a replacement of a directory's files writes,
// flushes and holds before its first rename, naming every file it moves, so
// that what a killed run leaves is settled from that run's own account and
// from nothing else (see settle.h).
//
// The mark is text, one line per move, after a first line that says what
// it is and before a last line that counts the moves, so that a mark cut
// short by a kill is known for one:
//
//   orvanel replacement 1
//   move STAGED TARGET OLD SIZE CRC
//   ...
//   end COUNT
//
// STAGED is where the new file waits, TARGET the name it takes and OLD the
// second name the file it replaces keeps until the last rename ("-" when
// TARGET had no file): paths relative to the directory that holds the
// mark, parts separated by "/", each byte below "!", above "~", and "%"
// written as "%XX". SIZE is the new file's size in bytes (decimal), CRC its
// CRC-32 (eight hexadecimal digits).

#ifndef ORVANEL_TOOLS_FSBASE_COMMIT_MARK_H_
#define ORVANEL_TOOLS_FSBASE_COMMIT_MARK_H_

#include <cstddef>
#include <cstdint>

#include "fsbase/safe_dir.h"

namespace orvanel::fsbase {

struct MarkedMove {
  char* staged = nullptr;
  char* target = nullptr;
  char* old = nullptr;  // null: the target had no file
  uint64_t size = 0;
  uint32_t crc = 0;
};

class CommitMark {
 public:
  CommitMark() = default;
  ~CommitMark() { Clear(); }
  CommitMark(const CommitMark&) = delete;
  CommitMark& operator=(const CommitMark&) = delete;

  // Adds one move (old may be null); false when memory runs out.
  bool Add(const char* staged, const char* target, const char* old, uint64_t size, uint32_t crc);
  size_t size() const { return count_; }
  const MarkedMove& operator[](size_t i) const { return moves_[i]; }
  void Clear();

  // The mark's text, in a buffer from malloc (the caller frees it), its
  // length in *n; null when memory runs out.
  char* Text(size_t* n) const;
  // Writes the text to the file and flushes it to the disk.
  bool WriteTo(FreshFile* file) const;
  // Reads a mark's text: false when it is not a whole mark (cut short,
  // damaged, or no mark at all); the moves read are then cleared.
  bool Parse(const char* text, size_t n);

 private:
  MarkedMove* moves_ = nullptr;
  size_t count_ = 0;
};

// The held mark of a replacement that fails part way, renamed in one step
// to a fresh ".orvanel-rollback-..." name in dir, its moves kept, so that
// an interruption of the undoing is settled back; the new name goes to
// rollback ("" when the rename failed).
void TurnToRollback(const Dir& dir, FreshFile* mark, char* rollback, size_t size);

// Removes the mark named name in dir that this process holds in *mark, and
// lets go of it.
bool RemoveHeldMark(const Dir& dir, FreshFile* mark, const char* name);

// The mark named name in dir, read never through a link and without
// waiting: false when it is no regular file, holds more than a mark can
// or cannot be read. *text is from malloc (the caller frees it).
bool ReadMarkFile(const Dir& dir, const char* name, char** text, size_t* n);

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_COMMIT_MARK_H_
