#include "xbase/cdx/index_check_helper.h"

#include <algorithm>
#include <functional>

namespace orvanel_test {

using orvanel::IndexEntry;

std::vector<IndexEntry> NumericEntries(const std::vector<std::pair<double, uint32_t>>& pairs) {
  std::vector<IndexEntry> out;
  for (const auto& p : pairs) out.push_back({orvanel::NumericKey(p.first), p.second});
  return out;
}

::testing::AssertionResult IndexHolds(const orvanel::IndexFile& index,
                                      std::vector<IndexEntry> expected) {
  std::sort(expected.begin(), expected.end(), [](const IndexEntry& a, const IndexEntry& b) {
    return a.key != b.key ? a.key < b.key : a.record < b.record;
  });
  std::vector<IndexEntry> got;
  unsigned long err = index.ReadAll(&got).code();
  if (err != 0) return ::testing::AssertionFailure() << "ReadAll returned " << err;
  if (got.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << "ReadAll gave " << got.size() << " entries, expected " << expected.size();
  }
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i].key != expected[i].key || got[i].record != expected[i].record) {
      return ::testing::AssertionFailure() << "entry " << i << " is record " << got[i].record
                                           << ", expected record " << expected[i].record;
    }
  }
  for (const IndexEntry& e : expected) {
    if (!index.Contains(e)) {
      return ::testing::AssertionFailure() << "record " << e.record << " not found by descending";
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<NodeView> TreeNodes(const std::string& image, uint32_t header_offset,
                                orvanel::KeyForm form) {
  std::vector<NodeView> nodes;
  if (image.size() < header_offset + 1024u) return nodes;
  uint32_t root = orvanel::LoadLe32(reinterpret_cast<const uint8_t*>(&image[header_offset]));
  bool ok = true;
  std::function<void(uint32_t, size_t)> visit = [&](uint32_t offset, size_t depth) {
    // The depth limit ends a walk through a cycle, and once ok is false every pending visit
    // returns at once.
    if (!ok || depth > 16 || offset % 512 != 0 || offset + 512u > image.size()) {
      ok = false;
      return;
    }
    NodeView v;
    v.offset = offset;
    v.depth = depth;
    v.page = image.substr(offset, 512);
    if (!orvanel::DecodeNode(reinterpret_cast<const uint8_t*>(v.page.data()), form, &v.node)) {
      ok = false;
      return;
    }
    // A parent is added before its children, so nodes[0] is the root and, in a two-level tree,
    // nodes[1] is the first leaf.
    nodes.push_back(v);
    if (!v.node.is_leaf()) {
      std::vector<uint32_t> children = v.node.children;
      for (uint32_t child : children) visit(child, depth + 1);
    }
  };
  visit(root, 0);
  // A partly walked tree is dropped, so callers get the whole tree or nothing.
  if (!ok) nodes.clear();
  return nodes;
}

orvanel::TagDefinition NumericTag(const std::string& name, const std::string& filter) {
  orvanel::TagDefinition tag;
  tag.name = name;
  tag.key = "ID";
  tag.filter = filter;
  tag.numeric = true;
  tag.key_length = 8;
  return tag;
}

}  // namespace orvanel_test
