// Page-sized reads and writes of an index file, with the checks that keep a
// hostile file from steering us: a node offset must be a multiple of 512,
// lie past the directory's header and leave a whole page before the end of
// the file. New pages are taken from the end of the file; the end is
// tracked here so that pages allocated but not yet written are known.

#ifndef ORVANEL_XBASE_CDX_INDEX_PAGER_H_
#define ORVANEL_XBASE_CDX_INDEX_PAGER_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/status.h"

namespace orvanel {

class IndexPager {
 public:
  // `size` is the file's current size; pages beyond it are not read.
  IndexPager(File* file, uint64_t size);

  IndexPager(const IndexPager&) = delete;
  IndexPager& operator=(const IndexPager&) = delete;

  File* file() const { return file_; }
  // The end of the file including allocated pages.
  uint64_t end() const { return end_; }
  // Whole pages in the file (bounds every walk of the file's pages).
  uint64_t page_count() const { return end_ / 512; }

  bool ValidNodeOffset(uint64_t offset) const;
  bool ValidHeaderOffset(uint64_t offset) const;

  // Reads the page at a valid node offset; 13 when the offset is not one or
  // the page is short.
  Status ReadPage(uint64_t offset, uint8_t* page) const;
  // Reads n bytes at offset; 13 when the file is shorter.
  Status ReadExact(uint64_t offset, uint8_t* buf, size_t n) const;

  // A fresh page at the end; 0 when the 32-bit offsets are exhausted.
  uint32_t Allocate();
  // Forgets allocations that were never written (after a failed update).
  void ResetEnd(uint64_t end) {
    assert(end % 512 == 0);  // an end this pager gave out
    end_ = end;
  }

  // Writes pages given as (offset, 512 bytes) in the given order, each run
  // of adjacent pages in one File::UpdatePieces: for the writer, pages the
  // file already holds are stored into its mapping, and new pages at the
  // end are written, which gives them their blocks or fails cleanly on a
  // full disk.
  Status WritePages(const std::vector<std::pair<uint32_t, const uint8_t*>>& pages);
  // WritePages of `count` adjacent pages from `offset` on, the way an
  // append usually writes.
  Status WriteRun(uint32_t offset, const uint8_t* const* pages, size_t count);
  // Where the bytes [begin, end) of pages the file holds can be stored in
  // place, changed bytes alone, through the writer's mapping
  // (File::MappedAt); null where they must go as whole pages instead.
  uint8_t* MappedAt(uint64_t begin, uint64_t end) {
    return reinterpret_cast<uint8_t*>(file_->MappedAt(begin, static_cast<size_t>(end - begin)));
  }

 private:
  File* file_;
  uint64_t end_;
  std::vector<const uint8_t*> run_;  // a run of adjacent pages
};

}  // namespace orvanel

#endif  // ORVANEL_XBASE_CDX_INDEX_PAGER_H_
