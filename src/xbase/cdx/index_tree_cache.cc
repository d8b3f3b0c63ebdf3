// The index tree's page cache: pages are loaded and kept decoded, the ones
// that differ from the file are listed, and they go to the file in an
// order that keeps the tree readable if the process dies between two
// writes, or leave the cache oldest first once it holds more than
// kCacheLimit. Small changes (a link, a bound, a child) patch the encoded
// page as well while it is up to date, so that it need not be packed again.

#include "xbase/cdx/index_tree_cache.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <utility>
#include <vector>

#include "xbase/cdx/index_pager.h"
#include "xbase/cdx/index_tree.h"
#include "xbase/file_status.h"

namespace orvanel {

namespace {

// Pages kept decoded. An insert needs its path (a handful of levels) plus
// the pages a split creates and one neighbour; the rest serves lookups.
constexpr size_t kCacheLimit = 24;

}  // namespace

// Small changes patch the encoded page as well when it is up to date.
void IndexTree::SetLink(Cached* c, bool right, uint32_t to) {
  (right ? c->node.right : c->node.left) = to;
  if (c->page_valid) StoreLe32(c->page.data() + (right ? 8 : 4), to);
}

void IndexTree::SetBound(Cached* p, size_t i, const char* key, uint32_t record) {
  assert(!p->node.is_leaf() && i < p->node.size());
  const size_t kl = form_.key_length;
  uint8_t* e = p->page_valid ? p->page.data() + kNodeHeaderSize + i * (kl + 8) : nullptr;
  if (kl == 8) {
    // Numeric keys, at every level of every append: one word each way
    // rather than a library call for a length not known here.
    uint64_t word;
    std::memcpy(&word, key, 8);
    std::memcpy(&p->node.keys[i * 8], &word, 8);
    if (e != nullptr) std::memcpy(e, &word, 8);
  } else {
    std::memcpy(&p->node.keys[i * kl], key, kl);
    if (e != nullptr) std::memcpy(e, key, kl);
  }
  p->node.records[i] = record;
  if (e != nullptr) StoreBe32(e + kl, record);
}

void IndexTree::SetChild(Cached* p, size_t i, uint32_t child) {
  const size_t kl = form_.key_length;
  assert(!p->node.is_leaf() && i < p->node.size());
  p->node.children[i] = child;
  if (p->page_valid) {
    StoreBe32(p->page.data() + kNodeHeaderSize + i * (kl + 8) + kl + 4, child);
  }
}

void IndexTree::SetDirty(Cached* c) {
  if (c->dirty) return;
  c->dirty = true;
  dirty_.push_back(c);
}

void IndexTree::MarkChanged(Cached* c) {
  SetDirty(c);
  c->links_only = false;
}

void IndexTree::MarkRelinked(Cached* c) {
  if (!c->dirty) c->links_only = true;
  SetDirty(c);
}

const std::vector<IndexTree::Cached*>& IndexTree::DirtyPages() {
  // Usually two or three pages: sorted by insertion.
  for (size_t i = 1; i < dirty_.size(); ++i) {
    Cached* c = dirty_[i];
    size_t j = i;
    for (; j > 0 && dirty_[j - 1]->offset > c->offset; --j) dirty_[j] = dirty_[j - 1];
    dirty_[j] = c;
  }
  // Each page once, and one cached page an offset.
  for (size_t i = 1; i < dirty_.size(); ++i) assert(dirty_[i - 1]->offset < dirty_[i]->offset);
  return dirty_;
}

void IndexTree::Unlist(Cached* c) {
  auto it = std::find(dirty_.begin(), dirty_.end(), c);
  assert(it != dirty_.end());  // a page is dirty exactly while it is listed
  if (it != dirty_.end()) dirty_.erase(it);
}

void IndexTree::Forget(uint32_t offset) {
  SettleEdge();
  auto it = cache_.find(offset);
  if (it == cache_.end()) return;
  if (it->second->dirty) Unlist(it->second.get());
  cache_.erase(it);
  ++generation_;
}

void IndexTree::ForgetAll() {
  edge_touched_ = false;
  edge_pending_ = 0;
  cache_.clear();
  dirty_.clear();
  ++generation_;
}

Status IndexTree::EncodeIfNeeded(Cached* c) {
  if (c->page_valid) return Status();
  if (!EncodeNode(c->node, form_, c->page.data())) return InvalidData();
  c->page_valid = true;
  c->page_packed = true;
  return Status();
}

IndexTree::Cached* IndexTree::NewPage(uint32_t offset) {
  Forget(offset);  // settles the edge first
  auto c = std::make_unique<Cached>();
  c->offset = offset;
  c->fresh = true;
  c->stamp = ++stamp_;
  Cached* raw = c.get();
  cache_[offset] = std::move(c);
  SetDirty(raw);
  return raw;
}

Status IndexTree::Load(uint32_t offset, Cached** out) {
  SettleEdge();
  auto it = cache_.find(offset);
  if (it != cache_.end()) {
    it->second->stamp = ++stamp_;
    *out = it->second.get();
    return Status();
  }
  auto c = std::make_unique<Cached>();
  Status err = pager_->ReadPage(offset, c->page.data());
  if (!err.ok()) return err;
  if (!DecodeNode(c->page.data(), form_, &c->node)) return InvalidData();
  c->page_valid = true;
  c->offset = offset;
  c->stamp = ++stamp_;
  *out = c.get();
  cache_[offset] = std::move(c);
  return Status();
}

Status IndexTree::WriteChanged() {
  const std::vector<Cached*>& dirty = DirtyPages();
  // The usual append changes pages the file holds, side by side at the
  // right edge after the root: one call writes them, in file order.
  bool side_by_side = true;
  for (size_t i = 0; i < dirty.size() && side_by_side; ++i) {
    const Cached* c = dirty[i];
    side_by_side = !c->fresh && !c->links_only &&
                   (i == 0 || c->offset == dirty[i - 1]->offset + kIndexPageSize);
  }
  if (side_by_side) {
    Status err = WriteRun();
    if (err.ok()) Trim();
    return err;
  }
  std::vector<Cached*>& fresh = fresh_;
  std::vector<Cached*>& changed = changed_;
  std::vector<Cached*>& links = links_;
  std::vector<Cached*>& order = order_;
  fresh.clear();
  changed.clear();
  links.clear();
  for (Cached* c : dirty) {
    if (c->fresh) {
      fresh.push_back(c);
    } else if (c->links_only) {
      links.push_back(c);
    } else {
      changed.push_back(c);
    }
  }
  // The dirty pages come in file order, so fresh pages go out in file order
  // and adjacent ones in one call. Changed pages go from the root down, unless
  // they are adjacent: then one call writes them all at once.
  bool adjacent = true;
  for (size_t i = 1; i < changed.size(); ++i) {
    if (changed[i]->offset != changed[i - 1]->offset + kIndexPageSize) adjacent = false;
  }
  if (!adjacent) {
    std::stable_sort(changed.begin(), changed.end(),
                     [](Cached* a, Cached* b) { return a->height > b->height; });
  }
  order.clear();
  order.insert(order.end(), fresh.begin(), fresh.end());
  order.insert(order.end(), changed.begin(), changed.end());
  order.insert(order.end(), links.begin(), links.end());

  Status err = WritePagesInOrder(order);
  if (err.ok()) Trim();
  return err;
}

Status IndexTree::WritePagesInOrder(const std::vector<Cached*>& order) {
  std::vector<std::pair<uint32_t, const uint8_t*>>& writes = writes_;
  writes.clear();
  for (Cached* c : order) {
    if (!EncodeIfNeeded(c).ok()) {
      DropChanges();
      return InvalidData();
    }
    writes.emplace_back(c->offset, c->page.data());
  }
  Status err = pager_->WritePages(writes);
  if (!err.ok()) {
    DropChanges();
    return err;
  }
  // The order holds every dirty page: none stays dirty off the list.
  assert(order.size() == dirty_.size());
  for (Cached* c : order) c->dirty = c->fresh = c->links_only = false;
  dirty_.clear();
  committed_end_ = pager_->end();
  return Status();
}

Status IndexTree::WriteRun() {
  run_.clear();
  for (Cached* c : dirty_) {
    if (!EncodeIfNeeded(c).ok()) {
      DropChanges();
      return InvalidData();
    }
    run_.push_back(c->page.data());
  }
  if (run_.empty()) return Status();
  Status err = pager_->WriteRun(dirty_.front()->offset, run_.data(), run_.size());
  if (!err.ok()) {
    DropChanges();
    return err;
  }
  for (Cached* c : dirty_) c->dirty = false;
  dirty_.clear();
  committed_end_ = pager_->end();
  return Status();
}

Status IndexTree::Flush() {
  SettleEdge();
  order_ = DirtyPages();
  return WritePagesInOrder(order_);
}

void IndexTree::DropChanges() {
  ForgetAll();
  pager_->ResetEnd(committed_end_);
}

Status IndexTree::Evict(Cached* c) {
  if (c->dirty) {
    if (!EncodeIfNeeded(c).ok()) return InvalidData();
    std::vector<std::pair<uint32_t, const uint8_t*>> one{{c->offset, c->page.data()}};
    Status err = pager_->WritePages(one);
    if (!err.ok()) return err;
    c->dirty = false;
    Unlist(c);
  }
  Forget(c->offset);
  return Status();
}

void IndexTree::Trim() {
  while (cache_.size() > kCacheLimit) {
    SettleEdge();
    Cached* oldest = nullptr;
    for (auto& kv : cache_) {
      if (oldest == nullptr || kv.second->stamp < oldest->stamp) {
        oldest = kv.second.get();
      }
    }
    assert(oldest != nullptr);
    if (!Evict(oldest).ok()) {
      // Could not write it out: keep it, the next Flush reports the error.
      return;
    }
  }
}

const IndexNode* IndexTree::CachedNode(uint32_t offset) const {
  auto it = cache_.find(offset);
  return it == cache_.end() ? nullptr : &it->second->node;
}

}  // namespace orvanel
