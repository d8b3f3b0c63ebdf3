/*
 * Checks, reads, allocates and writes the pages of an index file around one tracked end. Page
 * reads test their offset against that end before touching the file. Allocation only advances it,
 * so a new page gets its bytes from a later write call, and the writes check no offsets.
 */
#include "xbase/cdx/index_pager.h"

#include <cassert>

#include "platform/file.h"
#include "xbase/cdx/index_header.h"
#include "xbase/cdx/index_page.h"
#include "xbase/file_status.h"

namespace orvanel {

namespace {
constexpr uint64_t kMaxOffset = 0xFFFFFE00u;  // 32-bit offsets, FFFFFFFF = none
}  // namespace

// Rounds up: 1300 bytes give an end of 1536, so offset 1024 passes the range check and its read
// then fails as short.
IndexPager::IndexPager(File* file, uint64_t size)
    : file_(file), end_(size / kIndexPageSize * kIndexPageSize) {
  // A partial page at the end is ignored; new pages start after it.
  if (size % kIndexPageSize != 0) end_ += kIndexPageSize;
}

bool IndexPager::ValidNodeOffset(uint64_t offset) const {
  // Bounding the offset first keeps the sum from wrapping.
  return offset % kIndexPageSize == 0 && offset >= kIndexHeaderSize && offset <= kMaxOffset &&
         offset + kIndexPageSize <= end_;
}

bool IndexPager::ValidHeaderOffset(uint64_t offset) const {
  return offset % kIndexPageSize == 0 && offset <= kMaxOffset && offset + kIndexHeaderSize <= end_;
}

Status IndexPager::ReadExact(uint64_t offset, uint8_t* buf, size_t n) const {
  size_t got = 0;
  Status err = file_->Read(offset, buf, n, &got);
  if (!err.ok()) return err;
  return got == n ? Status() : InvalidData();
}

Status IndexPager::ReadPage(uint64_t offset, uint8_t* page) const {
  if (!ValidNodeOffset(offset)) return InvalidData();
  return ReadExact(offset, page, kIndexPageSize);
}

uint32_t IndexPager::Allocate() {
  // The highest page given out is 0xFFFFFC00, so the cast below loses nothing.
  if (end_ + kIndexPageSize > kMaxOffset) return 0;
  // The end is always a page boundary: the file's size rounded up to one.
  assert(end_ % kIndexPageSize == 0);
  uint32_t offset = static_cast<uint32_t>(end_);
  end_ += kIndexPageSize;
  return offset;
}

Status IndexPager::WriteRun(uint32_t offset, const uint8_t* const* pages, size_t count) {
  return file_->UpdatePieces(offset, pages, kIndexPageSize, count);
}

Status IndexPager::WritePages(const std::vector<std::pair<uint32_t, const uint8_t*>>& pages) {
  size_t i = 0;
  while (i < pages.size()) {
    size_t j = i + 1;
    // Offsets 1024, 1536, 4096 make two writes; nothing is sorted, so the caller's order decides
    // the runs.
    while (j < pages.size() && pages[j].first == pages[j - 1].first + kIndexPageSize) {
      ++j;
    }
    run_.clear();
    for (size_t k = i; k < j; ++k) run_.push_back(pages[k].second);
    Status err = file_->UpdatePieces(pages[i].first, run_.data(), kIndexPageSize, run_.size());
    // Runs already written are not undone here.
    if (!err.ok()) return err;
    i = j;
  }
  return Status();
}

}  // namespace orvanel
