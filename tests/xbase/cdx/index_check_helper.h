// Helpers for the index tests: an index checker (every expected entry read
// back once, in order, and found by descending), and a reader of a file's
// tree that lists its nodes for shape comparisons.

#ifndef ORVANEL_TESTS_XBASE_CDX_INDEX_CHECK_HELPER_H_
#define ORVANEL_TESTS_XBASE_CDX_INDEX_CHECK_HELPER_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "xbase/cdx/index_file.h"
#include "xbase/cdx/index_page.h"

namespace orvanel_test {

// Entries with numeric keys: (value, record) pairs.
std::vector<orvanel::IndexEntry> NumericEntries(
    const std::vector<std::pair<double, uint32_t>>& pairs);

// ReadAll gives exactly `expected` (in key order, whatever order it was
// given in), and Contains finds each entry.
::testing::AssertionResult IndexHolds(const orvanel::IndexFile& index,
                                      std::vector<orvanel::IndexEntry> expected);

struct NodeView {
  uint32_t offset;
  size_t depth;
  orvanel::IndexNode node;
  std::string page;  // the 512 raw bytes
};

// Nodes of the tree whose header is at `header_offset` in the file image,
// depth first. Empty when a page cannot be decoded.
std::vector<NodeView> TreeNodes(const std::string& image, uint32_t header_offset,
                                orvanel::KeyForm form);

orvanel::TagDefinition NumericTag(const std::string& name,
                                  const std::string& filter = ".NOT. DELETED()");

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_XBASE_CDX_INDEX_CHECK_HELPER_H_
