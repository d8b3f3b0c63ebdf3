// The append at the right edge of the index tree. Keys mostly arrive in
// ascending order: once an insert that reached the file leaves its path at
// the right edge, the path is armed as the edge, and each key after the
// last of the rightmost leaf goes into that leaf's page and into the bounds
// above it, in their decoded nodes and pages alike; only the bytes it
// changed go to the file, through the writer's mapping.

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/small_copy.h"
#include "xbase/cdx/index_pager.h"
#include "xbase/cdx/index_tree.h"
#include "xbase/cdx/index_tree_cache.h"
#include "xbase/cdx/leaf_tail.h"

namespace orvanel {

void IndexTree::RememberPath() {
  hint_.swap(path_);  // path_ is cleared at the next descent
  hint_slots_.swap(slots_);
  hint_generation_ = generation_;
  if (ArmEdge() || hint_.empty() || hint_.back()->node.right != kNoPage) return;
  // An insert into the rightmost leaf that split: the path it took may no
  // longer run along the edge, which is all in the cache now.
  if (!CachedRightEdge()) return;
  hint_.swap(path_);
  hint_slots_.swap(slots_);
  ArmEdge();
}

bool IndexTree::CachedRightEdge() {
  path_.clear();
  slots_.clear();
  uint32_t offset = root_;
  for (size_t depth = 0; depth < max_depth(); ++depth) {
    auto it = cache_.find(offset);
    if (it == cache_.end()) return false;
    Cached* c = it->second.get();
    if (std::find(path_.begin(), path_.end(), c) != path_.end()) return false;
    path_.push_back(c);
    const IndexNode& n = c->node;
    if (n.is_leaf()) {
      for (size_t d = 0; d < path_.size(); ++d) path_[d]->height = path_.size() - 1 - d;
      return true;
    }
    if (n.size() == 0) return false;
    slots_.push_back(n.size() - 1);
    offset = n.children.back();
  }
  return false;
}

// Keys mostly arrive in ascending order: the new entry then goes after the
// last of the rightmost leaf, and only the bounds above it grow. Where
// each of those lies is worked out once, when an insert that reached the
// file leaves its path at the right edge; the appends after it then touch
// only those bytes.
bool IndexTree::ArmEdge() {
  SettleEdge();
  edge_generation_ = kNoGeneration;
  if (hint_.empty() || hint_slots_.size() + 1 != hint_.size()) return false;
  const size_t kl = form_.key_length;
  const size_t levels = hint_.size() - 1;
  Cached* leaf = hint_.back();
  const IndexNode& n = leaf->node;
  if (!n.is_leaf() || n.right != kNoPage || n.size() == 0 || !leaf->page_valid) return false;
  uint64_t begin = leaf->offset, end = begin + 16;
  for (size_t d = 0; d < levels; ++d) {
    Cached* p = hint_[d];
    const size_t i = hint_slots_[d];
    // The last child at every level, each the page below: a split since
    // the descent may have left the path with a level missing, or a page
    // on it that is no longer the rightmost.
    if (i + 1 != p->node.size() || p->node.children[i] != hint_[d + 1]->offset) return false;
    const size_t at = kNodeHeaderSize + i * (kl + 8);
    edge_bounds_[d] = {p->page.data() + at, &p->node.keys[i * kl], &p->node.records[i],
                       uint64_t{p->offset} + at};
    begin = std::min(begin, edge_bounds_[d].offset);
    end = std::max(end, edge_bounds_[d].offset + kl + 4);
  }
  edge_leaf_ = leaf;
  edge_tail_ = LeafTail::Read(leaf->page.data());
  // Room in the decoded node for as many entries as the page can take (each
  // takes at least its packed bytes), so that the batches of keys join it
  // without growing it again and again.
  if (edge_tail_.key_bytes > 0 && edge_tail_.data_start >= edge_tail_.entries_end) {
    const size_t most =
        n.size() + (edge_tail_.data_start - edge_tail_.entries_end) / edge_tail_.key_bytes;
    leaf->node.keys.reserve(most * kl);
    leaf->node.records.reserve(most);
  }
  edge_last_key_ = KeyAt(n, n.size() - 1, kl);
  edge_last_record_ = n.records.back();
  if (edge_keys_.size() < kEdgeKeys * kl) edge_keys_.resize(kEdgeKeys * kl);
  edge_levels_ = levels;
  edge_begin_ = begin;
  edge_end_ = end;
  edge_pages_valid_ = EdgePagesValid();
  edge_generation_ = generation_;
  return true;
}

// The appends since the edge was armed wait in edge_keys_, a batch at a
// time, to join the leaf's decoded node (its page has them already), and
// the edge's pages count as used by them. Both are settled before the
// nodes are read or another page gets a stamp or the stamps are compared,
// which keeps the order they would have had.
void IndexTree::SettleEdge() {
  FlushEdgeKeys();
  if (!edge_touched_) return;
  edge_touched_ = false;
  if (edge_generation_ != generation_) return;
  assert(edge_levels_ < hint_.size());
  for (size_t d = 0; d <= edge_levels_; ++d) hint_[d]->stamp = ++stamp_;
}

void IndexTree::FlushEdgeKeys() {
  if (edge_pending_ == 0) return;
  assert(edge_leaf_ != nullptr && edge_pending_ <= kEdgeKeys);
  IndexNode& n = edge_leaf_->node;
  n.keys.append(edge_keys_.data(), edge_pending_ * form_.key_length);
  n.records.insert(n.records.end(), edge_records_.begin(), edge_records_.begin() + edge_pending_);
  edge_pending_ = 0;
}

bool IndexTree::EdgePagesValid() {
  for (size_t d = 0; d < edge_levels_; ++d) {
    if (!hint_[d]->page_valid) return false;
  }
  return true;
}

namespace {

// Twelve bytes, as one word of eight and one of four.
inline void StoreWords(uint8_t* to, const uint8_t* from) {
  uint64_t head;
  uint32_t tail;
  std::memcpy(&head, from, 8);
  std::memcpy(&tail, from + 8, 4);
  std::memcpy(to, &head, 8);
  std::memcpy(to + 8, &tail, 4);
}

}  // namespace

// Stores what an append at the edge changed straight into the writer's
// mapping of the file, root first: the bound at each level (a bound may
// exceed the keys below it, never fall short of them), then the leaf's new
// key bytes and packed entry, then its count and free space. False, with
// nothing stored, where the mapping does not cover them.
bool IndexTree::StoreEdge() {
  const uint64_t begin = edge_begin_;
  const uint64_t leaf = edge_leaf_->offset;
  const LeafTail& tail = edge_tail_;
  // Only pages as the file holds them but for this append are patched in
  // place: valid pages, and nothing else waiting to be written.
  assert(edge_pages_valid_ && edge_leaf_->page_valid && dirty_.empty());
  uint8_t* to = pager_->MappedAt(begin, std::max(edge_end_, leaf + tail.data_start + tail.fresh));
  if (to == nullptr) return false;
  const size_t kl = form_.key_length;
  const EdgeBound* b = edge_bounds_.data();
  const EdgeBound* const end = b + edge_levels_;
  for (const EdgeBound* x = b; x != end; ++x) {
    assert(x->offset >= begin && x->offset + kl + 4 <= edge_end_);
  }
  if (kl == 8) {
    // Numeric keys: a key and a record number, in two words of known size.
    for (; b != end; ++b) StoreWords(to + (b->offset - begin), b->entry);
  } else {
    for (; b != end; ++b) CopyFewBytes(to + (b->offset - begin), b->entry, kl + 4);
  }
  const uint8_t* page = tail.page;
  uint8_t* at = to + (leaf - begin);
  CopyFewBytes(at + tail.data_start, page + tail.data_start, tail.fresh);
  const size_t entry = tail.entries_end - tail.key_bytes;
  if (tail.key_bytes == 3) {
    std::memcpy(at + entry, page + entry, 3);
  } else {
    CopyFewBytes(at + entry, page + entry, tail.key_bytes);
  }
  // The count and the free space last, in one store of the header's first
  // sixteen bytes (the rest of them unchanged): until then a reader of the
  // file sees the leaf as it was, its new bytes in the free space.
  uint8_t head[16];
  std::memcpy(head, page, sizeof head);
  std::memcpy(at, head, sizeof head);
  return true;
}

// The append itself, on the edge ArmEdge found: false, with nothing
// changed, when the entry does not go after the last or the leaf's page
// does not take it as it stands. Every page of the edge is as in the file
// but for what this append changes: *stored says that those bytes alone
// went to the file, root first; otherwise the pages count as changed.
bool IndexTree::AppendAtRightEdge(const char* key, uint32_t record, bool* stored) {
  // Armed: hint_ runs from the root along the right edge to the leaf.
  assert(edge_generation_ == generation_ && edge_levels_ + 1 == hint_.size() &&
         edge_leaf_ == hint_.back());
  const size_t kl = form_.key_length;
  const char* last = edge_last_key_;
  if (CompareEntry(last, edge_last_record_, key, record, kl) >= 0) return false;
  if (!edge_tail_.Append(form_, last, key, record, nullptr)) return false;
  if (edge_pending_ == kEdgeKeys) FlushEdgeKeys();
  assert(edge_pending_ < kEdgeKeys);
  char* slot = &edge_keys_[edge_pending_ * kl];
  edge_records_[edge_pending_++] = record;
  edge_last_key_ = slot;
  edge_last_record_ = record;
  // The greatest key of every subtree on the way down is now this one.
  const size_t levels = edge_levels_;
  if (kl == 8) {
    // Numeric keys, at every level of every append: one word each way
    // rather than a library call for a length not known here.
    uint64_t word;
    std::memcpy(&word, key, 8);
    std::memcpy(slot, &word, 8);
    for (size_t d = 0; d < levels; ++d) {
      const EdgeBound& b = edge_bounds_[d];
      std::memcpy(b.key, &word, 8);
      std::memcpy(b.entry, &word, 8);
      *b.record = record;
      StoreBe32(b.entry + 8, record);
    }
  } else {
    std::memcpy(slot, key, kl);
    for (size_t d = 0; d < levels; ++d) {
      const EdgeBound& b = edge_bounds_[d];
      std::memcpy(b.key, key, kl);
      std::memcpy(b.entry, key, kl);
      *b.record = record;
      StoreBe32(b.entry + kl, record);
    }
  }
  edge_touched_ = true;
  const bool patch = write_through_ && dirty_.empty() &&
                     (edge_pages_valid_ || (edge_pages_valid_ = EdgePagesValid()));
  if (patch) *stored = StoreEdge();
  if (!*stored) {
    for (size_t d = 0; d <= levels; ++d) MarkChanged(hint_[d]);
  }
  return true;
}

}  // namespace orvanel
