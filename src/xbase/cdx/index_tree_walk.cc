// The checking walk of a compact index's B+-tree: every page visited once,
// its structure and key order checked, each entry handed on in key order.
// Opening an index, checking it against its data file and `orvanel check`
// all rely on it, and none of them may trust what a file from elsewhere says.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file.h"
#include "xbase/cdx/index_pager.h"
#include "xbase/cdx/index_tree.h"
#include "xbase/file_status.h"

namespace orvanel {

namespace {

struct Bound {
  const char* key = nullptr;  // null: unbounded
  uint32_t record = 0;
};

// The pages of a walk read in runs: a walk meets a file's pages mostly in
// the order they lie in the file, and one read of 64 KiB costs far less
// than 128 reads of a page. Lives for one walk, so it holds nothing that a
// later write could make stale.
class PageRuns {
 public:
  explicit PageRuns(const IndexPager* pager) : pager_(pager) {}

  // The page at `offset` (a valid node offset), read with the ones after
  // it when it is not in the run already held.
  Status Page(uint64_t offset, const uint8_t** page) {
    if (!Holds(offset)) {
      run_.resize(kRunBytes);
      size_t got = 0;
      const uint64_t room = pager_->end() - offset;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(kRunBytes, room));
      if (!pager_->file()->Read(offset, run_.data(), want, &got).ok()) got = 0;
      first_ = offset;
      held_ = got;
      if (!Holds(offset)) {
        // Short or failed: the page alone, which says why.
        held_ = 0;
        Status err = pager_->ReadPage(offset, run_.data());
        if (!err.ok()) return err;
        held_ = kIndexPageSize;
      }
    }
    *page = run_.data() + (offset - first_);
    return Status();
  }

 private:
  static constexpr size_t kRunBytes = 64 * 1024;
  bool Holds(uint64_t offset) const {
    return offset >= first_ && offset - first_ + kIndexPageSize <= held_;
  }
  const IndexPager* pager_;
  std::vector<uint8_t> run_;
  uint64_t first_ = 0;
  size_t held_ = 0;
};

// Keys of a tree are all of one length: after the first, a copy into the
// same string is a plain copy of the bytes.
inline void CopyKey(const char* key, size_t length, std::string* out) {
  if (out->size() != length) out->resize(length);
  if (length != 0) std::memcpy(&(*out)[0], key, length);
}

}  // namespace

// The checking walk, depth first, each node read once (from the cache when
// it is there, else straight from the file without caching it).
struct IndexTree::Walker {
  Walker(IndexTree* t, const EntryVisitor* v, bool order)
      : tree(t), visit(v), check_order(order), runs(t->pager_) {}

  IndexTree* tree;
  const EntryVisitor* visit;
  bool check_order;
  bool stopped = false;               // the visitor asked to stop
  IndexEntry entry;                   // handed to the visitor, reused
  std::vector<uint8_t> visited;       // one bit per page of the file
  std::vector<uint32_t> level_last;   // previous node on each level
  std::vector<uint32_t> level_right;  // its right link
  size_t leaf_depth = SIZE_MAX;
  std::string prev_key;
  uint32_t prev_record = 0;
  bool has_prev = false;
  PageRuns runs;

  bool InBounds(const char* key, uint32_t record, const Bound& lo, const Bound& hi,
                size_t kl) const {
    if (lo.key && CompareEntry(key, record, lo.key, lo.record, kl) <= 0) {
      return false;
    }
    if (hi.key && CompareEntry(key, record, hi.key, hi.record, kl) > 0) {
      return false;
    }
    return true;
  }

  Status Visit(uint32_t offset, size_t depth, Bound lo, Bound hi) {
    const size_t kl = tree->form_.key_length;
    if (depth >= tree->max_depth()) return InvalidData();
    if (!tree->pager_->ValidNodeOffset(offset)) return InvalidData();
    size_t index = offset / kIndexPageSize;
    if (visited[index / 8] & (1u << (index % 8))) return InvalidData();
    visited[index / 8] = static_cast<uint8_t>(visited[index / 8] | (1u << (index % 8)));

    IndexNode local;
    const IndexNode* n = &local;
    if (const IndexNode* cached = tree->CachedNode(offset)) {
      n = cached;
    } else {
      const uint8_t* page = nullptr;
      Status err = runs.Page(offset, &page);
      if (!err.ok()) return err;
      if (!DecodeNode(page, tree->form_, &local)) return InvalidData();
    }

    // Sibling links: each level is one chain, left to right.
    if (level_last.size() <= depth) {
      level_last.resize(depth + 1, kNoPage);
      level_right.resize(depth + 1, kNoPage);
    }
    if (n->left != level_last[depth]) return InvalidData();
    if (level_last[depth] != kNoPage && level_right[depth] != offset) {
      return InvalidData();
    }
    level_last[depth] = offset;
    level_right[depth] = n->right;

    if (n->is_leaf()) {
      if (leaf_depth == SIZE_MAX) leaf_depth = depth;
      if (depth != leaf_depth) return InvalidData();
      for (size_t i = 0; i < n->size(); ++i) {
        const char* key = KeyAt(*n, i, kl);
        uint32_t record = n->records[i];
        if (check_order) {
          if (has_prev && CompareEntry(prev_key.data(), prev_record, key, record, kl) >= 0) {
            return InvalidData();
          }
          if (!InBounds(key, record, lo, hi, kl)) return InvalidData();
          CopyKey(key, kl, &prev_key);
          prev_record = record;
          has_prev = true;
        }
        if (visit) {
          CopyKey(key, kl, &entry.key);
          entry.record = record;
          if (!(*visit)(entry)) {
            // Unwinds the recursion; ForEach reports it as success.
            stopped = true;
            return InvalidData();
          }
        }
      }
      return Status();
    }

    if (leaf_depth != SIZE_MAX && depth >= leaf_depth) return InvalidData();
    for (size_t i = 0; i < n->size(); ++i) {
      const char* key = KeyAt(*n, i, kl);
      uint32_t record = n->records[i];
      Bound child_hi{key, record};
      if (check_order) {
        if (!InBounds(key, record, lo, hi, kl)) return InvalidData();
        if (i > 0 && CompareEntry(KeyAt(*n, i - 1, kl), n->records[i - 1], key, record, kl) >= 0) {
          return InvalidData();
        }
      }
      Bound child_lo = i == 0 ? lo : Bound{KeyAt(*n, i - 1, kl), n->records[i - 1]};
      Status err = Visit(n->children[i], depth + 1, child_lo, child_hi);
      if (!err.ok()) return err;
    }
    return Status();
  }
};

Status IndexTree::Walk(std::vector<IndexEntry>* out, bool check_order) {
  if (out == nullptr) return ForEach(nullptr, check_order);
  EntryVisitor collect = [out](const IndexEntry& e) {
    out->push_back(e);
    return true;
  };
  return ForEach(&collect, check_order);
}

Status IndexTree::ForEach(const EntryVisitor* visit, bool check_order) {
  SettleEdge();
  Walker w(this, visit, check_order);
  w.visited.assign(static_cast<size_t>(pager_->page_count() / 8 + 1), 0);
  Status err = w.Visit(root_, 0, Bound{}, Bound{});
  if (w.stopped) {
    err = Status();
  } else if (err.ok()) {
    for (uint32_t right : w.level_right) {
      if (right != kNoPage) err = InvalidData();
    }
  }
  Trim();
  return err;
}

}  // namespace orvanel
