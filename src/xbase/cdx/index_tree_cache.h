// A page of the index tree as its cache keeps it: the decoded node, the
// page as it goes to the file, and what the cache knows of how the two
// stand against the file (dirty, fresh, only relinked). Shared by the three
// files of the tree: index_tree.cc (descent, insert, split),
// index_tree_cache.cc (the cache itself and writing it out) and
// index_tree_edge.cc (the append at the right edge).

#ifndef ORVANEL_XBASE_CDX_INDEX_TREE_CACHE_H_
#define ORVANEL_XBASE_CDX_INDEX_TREE_CACHE_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "xbase/cdx/index_page.h"
#include "xbase/cdx/index_tree.h"

namespace orvanel {

struct IndexTree::Cached {
  uint32_t offset = 0;
  IndexNode node;
  size_t height = 0;        // 0 for leaves; set whenever a descent passes
  bool dirty = false;       // differs from the file
  bool fresh = false;       // allocated by this update, not yet in the file
  bool links_only = false;  // only a sibling link differs
  uint64_t stamp = 0;
  // The node as it goes to the file, kept so that small changes patch it
  // instead of packing the whole node again.
  bool page_valid = false;
  // The valid page is what packing the node gives (not only a sound page
  // for it, as one read from a file may be): its bytes in use are then
  // what LeafBytes counts.
  bool page_packed = false;
  std::array<uint8_t, kIndexPageSize> page;
  // A leaf whose page is not valid may still hold its first entries as
  // they were before an entry was appended that did not fit: how many, so
  // that a split leaving them by themselves keeps those bytes instead of
  // packing them again. kNoEntries otherwise.
  static constexpr size_t kNoEntries = SIZE_MAX;
  size_t page_entries = kNoEntries;
};

}  // namespace orvanel

#endif  // ORVANEL_XBASE_CDX_INDEX_TREE_CACHE_H_
