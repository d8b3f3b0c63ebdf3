// The index tree itself: descend to the leaf a key belongs in, put the
// entry there, and work back up raising bounds and splitting the nodes
// that no longer fit, keeping the right edge in the pages right after the
// root. The cache it works on is index_tree_cache.cc, the append at the
// right edge index_tree_edge.cc, the checking walk index_tree_walk.cc.

#include "xbase/cdx/index_tree.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "xbase/cdx/index_pager.h"
#include "xbase/cdx/index_tree_cache.h"
#include "xbase/file_status.h"

namespace orvanel {

namespace {

// First entry of n not below (key, record).
size_t LowerBound(const IndexNode& n, const char* key, uint32_t record, size_t kl) {
  size_t lo = 0, hi = n.size();
  // Keys mostly arrive in ascending order: beyond the last entry is the
  // usual answer, known after one comparison.
  if (hi > 0 && CompareEntry(KeyAt(n, hi - 1, kl), n.records[hi - 1], key, record, kl) < 0) {
    return hi;
  }
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (CompareEntry(KeyAt(n, mid, kl), n.records[mid], key, record, kl) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

void CopyRange(const IndexNode& from, size_t begin, size_t end, size_t kl, IndexNode* to) {
  to->keys.assign(from.keys, begin * kl, (end - begin) * kl);
  to->records.assign(from.records.begin() + begin, from.records.begin() + end);
  if (from.is_leaf()) {
    to->children.clear();
  } else {
    to->children.assign(from.children.begin() + begin, from.children.begin() + end);
  }
}

}  // namespace

IndexTree::IndexTree(IndexPager* pager, uint32_t root, KeyForm form)
    : pager_(pager), root_(root), form_(form), committed_end_(pager->end()) {}

IndexTree::~IndexTree() = default;

void IndexTree::set_form(KeyForm form) {
  form_ = form;
  ForgetAll();
}

size_t IndexTree::max_depth() const {
  return static_cast<size_t>(std::min<uint64_t>(kDepthLimit, pager_->page_count()));
}

// Interior nodes are filled to one entry below their capacity, as other
// writers growing a tree by appends do; a node read with a full capacity is
// accepted and split when it next grows.
size_t IndexTree::interior_limit() const {
  size_t capacity = InteriorCapacity(form_.key_length);
  return std::max<size_t>(2, capacity - 1);
}

void IndexTree::InitEmptyRoot() {
  Forget(root_);
  Cached* c = NewPage(root_);
  c->node = IndexNode();
  c->node.attributes = kNodeLeaf | kNodeRoot;
  c->fresh = false;  // the page exists; it is rewritten
  c->height = 0;
}

std::vector<IndexTree::Range> IndexTree::Partition(const IndexNode& node, size_t at,
                                                   size_t inserted) const {
  const size_t m = node.size();
  const size_t limit = interior_limit();
  auto fits = [&](size_t b, size_t e) { return NodeFits(node, b, e, form_, limit); };
  auto two = [&](size_t s) -> std::vector<Range> {
    if (s == 0 || s >= m || !fits(0, s) || !fits(s, m)) return {};
    return {{0, s}, {s, m}};
  };
  std::vector<Range> pieces;
  // Growing at an end: the old node stays as full as it was and the new
  // entries start a node of their own, so ascending (or descending) keys
  // leave every node packed.
  if (inserted > 0 && at + inserted == m) pieces = two(at);
  if (pieces.empty() && inserted > 0 && at == 0) pieces = two(inserted);
  // Otherwise halve.
  for (size_t d = 0; pieces.empty() && d <= m / 2; ++d) {
    pieces = two(m / 2 - d);
    if (pieces.empty()) pieces = two(m / 2 + d);
  }
  if (!pieces.empty()) return pieces;
  // Long keys whose shared prefixes are lost at the cut may need a third
  // node; a single entry always fits one.
  for (size_t b = 0; b < m;) {
    size_t e = b + 1;
    while (e < m && fits(b, e + 1)) ++e;
    pieces.push_back({b, e});
    b = e;
  }
  return pieces;
}

Status IndexTree::Insert(const char* key, uint32_t record) {
  bool stored = false;
  if (edge_generation_ == generation_ && AppendAtRightEdge(key, record, &stored)) {
    // The path and the edge stay as they were for the next key.
    if (stored) return Status();
    if (!write_through_) {
      Trim();
      return Status();
    }
    return WriteChanged();
  }
  SettleEdge();
  edge_generation_ = kNoGeneration;
  Status err = Descend(key, record);
  if (!err.ok()) return err;
  size_t pos = 0;
  bool appended = false, full = false;
  if (!InsertIntoLeaf(key, record, &pos, &appended, &full)) return Status();  // already there
  err = Rebalance(pos, appended, full);
  if (!err.ok()) return err;
  if (!write_through_) {
    Trim();
    RememberPath();
    return Status();
  }
  err = WriteChanged();
  if (err.ok()) RememberPath();
  return err;
}

// Fills path_ (root first) with the pages from the root to the leaf where
// (key, record) belongs and slots_ with the child taken in each interior
// node, reusing the pages the last insert passed while they are cached.
Status IndexTree::Descend(const char* key, uint32_t record) {
  const size_t kl = form_.key_length;
  path_.clear();
  slots_.clear();
  uint32_t offset = root_;
  for (;;) {
    if (path_.size() >= max_depth()) {
      DropChanges();
      return InvalidData();
    }
    Cached* c = nullptr;
    const size_t d = path_.size();
    if (hint_generation_ == generation_ && d < hint_.size() && hint_[d]->offset == offset) {
      // The generation unchanged since the path was kept: its pages are
      // still the ones cached.
      assert(cache_.count(offset) == 1 && cache_.find(offset)->second.get() == hint_[d]);
      c = hint_[d];
      c->stamp = ++stamp_;
    } else {
      Status err = Load(offset, &c);
      if (!err.ok()) {
        DropChanges();
        return err;
      }
    }
    if (std::find(path_.begin(), path_.end(), c) != path_.end()) {
      DropChanges();  // a page that is its own ancestor
      return InvalidData();
    }
    path_.push_back(c);
    if (c->node.is_leaf()) break;
    size_t i = LowerBound(c->node, key, record, kl);
    // Beyond the greatest key: the last child, whose bound then grows.
    if (i == c->node.size()) i = c->node.size() - 1;
    slots_.push_back(i);
    offset = c->node.children[i];
  }
  for (size_t d = 0; d < path_.size(); ++d) path_[d]->height = path_.size() - 1 - d;
  return Status();
}

// Puts the entry into the leaf at the end of path_; false when it is
// already there. *appended says that the leaf's page took it as it stood,
// and so still fits; *full that the entry went after the last and the
// leaf no longer fits, while the entries before it do.
bool IndexTree::InsertIntoLeaf(const char* key, uint32_t record, size_t* pos, bool* appended,
                               bool* full) {
  const size_t kl = form_.key_length;
  Cached* leaf = path_.back();
  IndexNode& n = leaf->node;
  const size_t at = LowerBound(n, key, record, kl);
  if (at < n.size() && CompareEntry(KeyAt(n, at, kl), n.records[at], key, record, kl) == 0) {
    return false;
  }
  // Appending to a leaf (the usual case) patches its page; anything else
  // packs it again.
  if (at == n.size() && !leaf->page_valid) {
    (void)EncodeIfNeeded(leaf);  // once per leaf; the appends after it patch
  }
  bool no_room = false;
  *appended = at == n.size() && leaf->page_valid &&
              AppendToLeafPage(leaf->page.data(), form_, at == 0 ? nullptr : KeyAt(n, at - 1, kl),
                               key, record, nullptr, &no_room);
  // A packed page without room in its own widths, which the new record
  // does not widen: packing the leaf again would take more than a page.
  *full = no_room && leaf->page_packed && at > 0;
  if (!*appended) {
    leaf->page_entries = at == n.size() && leaf->page_valid ? at : Cached::kNoEntries;
    leaf->page_valid = false;
  }
  n.keys.insert(at * kl, key, kl);
  n.records.insert(n.records.begin() + at, record);
  MarkChanged(leaf);
  *pos = at;
  return true;
}

// Works up path_ from the leaf: `at` and `inserted` say where the node
// just gained entries (inserted 0: only the bound of entry `at` changed).
// A node that still fits has its bound in the parent raised; one that does
// not splits, and its parent gains the entries of the pieces.
Status IndexTree::Rebalance(size_t pos, bool appended, bool full) {
  size_t depth = path_.size() - 1;
  size_t at = pos, inserted = 1;
  for (;;) {
    Cached* c = path_[depth];
    IndexNode& n = c->node;
    // The leaf that took the entry (a root leaf that split is interior now).
    const bool leaf = depth + 1 == path_.size() && n.is_leaf();
    // A node that only had a bound replaced holds as many entries as
    // before, and an interior node fits by its count.
    if (inserted == 0 || (appended && leaf) ||
        (!(full && leaf) && NodeFits(n, 0, n.size(), form_, interior_limit()))) {
      if (depth == 0 || !RaiseBound(depth)) return Status();
      at = slots_[depth - 1];
      inserted = 0;
      --depth;
      continue;
    }
    std::vector<Cached*>& parts = parts_;
    Status err = Split(depth, at, inserted, full && leaf, &parts);
    if (!err.ok()) return err;
    if (depth == 0) {
      NewRoot(c, parts);
      at = 0;
      inserted = parts.size();
      continue;
    }
    ReplaceInParent(depth, parts);
    at = slots_[depth - 1] + 1;
    inserted = parts.size() - 1;
    --depth;
  }
}

// Gives the parent of path_[depth] that node's greatest entry as its
// bound; false when the bound was already that, and so is everything
// higher.
bool IndexTree::RaiseBound(size_t depth) {
  const size_t kl = form_.key_length;
  const IndexNode& n = path_[depth]->node;
  Cached* p = path_[depth - 1];
  const size_t i = slots_[depth - 1];
  const size_t last = n.size() - 1;
  if (CompareEntry(KeyAt(p->node, i, kl), p->node.records[i], KeyAt(n, last, kl), n.records[last],
                   kl) == 0) {
    return false;
  }
  SetBound(p, i, KeyAt(n, last, kl), n.records[last]);
  MarkChanged(p);
  return true;
}

// Splits path_[depth], which gained `inserted` entries at `at`, into the
// nodes *parts, left to right: their pages, their entries, their links.
// `cut_at`: the entries before `at` are known to fit, and those from `at`
// on are one, which is where Partition would cut.
Status IndexTree::Split(size_t depth, size_t at, size_t inserted, bool cut_at,
                        std::vector<Cached*>* parts) {
  Cached* c = path_[depth];
  std::vector<Range> pieces =
      cut_at ? std::vector<Range>{{0, at}, {at, c->node.size()}} : Partition(c->node, at, inserted);
  Status err = PlaceParts(depth, pieces.size(), parts);
  if (!err.ok()) return err;
  const bool root = depth == 0;
  const uint32_t old_left = root ? kNoPage : c->node.left;
  const uint32_t old_right = root ? kNoPage : c->node.right;
  FillParts(c, pieces, *parts, old_left, old_right);
  return Relink(c, *parts, old_left, old_right);
}

// Decides the page of each of `count` pieces of path_[depth]: the node's
// own page, the edge slot of its level, or new pages at the end.
Status IndexTree::PlaceParts(size_t depth, size_t count, std::vector<Cached*>* parts) {
  Cached* c = path_[depth];
  const bool root = depth == 0;
  // Keeping the right edge of the tree in the pages right after the root
  // lets one write carry an append; bulk builds keep the plain layout of
  // other writers instead.
  const bool edge = write_through_ && (root || c->node.right == kNoPage);
  const uint32_t slot = EdgeSlot(c->height);
  parts->assign(count, nullptr);
  if (root) {
    if (edge) parts->back() = ClaimSlot(slot, path_, c->height);
  } else if (!edge) {
    parts->front() = c;
  } else if (c->offset == slot) {
    parts->back() = c;
  } else if (Cached* s = ClaimSlot(slot, path_, c->height)) {
    parts->back() = s;
    parts->front() = c;
  } else {
    parts->back() = c;
  }
  // The edge slot is claimed only for the part that stays rightmost.
  assert(count > 0);
  for (Cached*& q : *parts) {
    if (q != nullptr) continue;
    uint32_t page = pager_->Allocate();
    if (page == 0) {
      DropChanges();
      return DiskFull();
    }
    q = NewPage(page);
  }
  return Status();
}

// Moves the pieces of c's entries into their pages and links the pages in
// a row between the node's old neighbours.
void IndexTree::FillParts(Cached* c, const std::vector<Range>& pieces,
                          const std::vector<Cached*>& parts, uint32_t old_left,
                          uint32_t old_right) {
  const size_t kl = form_.key_length;
  const IndexNode& n = c->node;
  const uint16_t attributes = static_cast<uint16_t>(n.attributes & ~kNodeRoot);
  // Copied out first: c's own page may be one of the parts. The nodes the
  // parts held before go to contents in exchange, and their storage serves
  // the next split.
  std::vector<IndexNode>& contents = split_nodes_;
  if (contents.size() < pieces.size()) contents.resize(pieces.size());
  for (size_t k = 0; k < pieces.size(); ++k) {
    CopyRange(n, pieces[k].begin, pieces[k].end, kl, &contents[k]);
  }
  // A leaf that split after the entries its page holds keeps that page
  // for them; only the header's links and attributes change.
  const bool keep =
      n.is_leaf() && !c->page_valid && pieces[0].begin == 0 && c->page_entries == pieces[0].end;
  const bool packed = c->page_packed;
  if (keep && parts[0] != c) parts[0]->page = c->page;
  const size_t height = c->height;
  for (size_t k = 0; k < parts.size(); ++k) {
    Cached* q = parts[k];
    q->node.keys.swap(contents[k].keys);
    q->node.records.swap(contents[k].records);
    q->node.children.swap(contents[k].children);
    q->node.attributes = attributes;
    q->node.left = k == 0 ? old_left : parts[k - 1]->offset;
    q->node.right = k + 1 == parts.size() ? old_right : parts[k + 1]->offset;
    q->height = height;
    q->page_valid = false;
    q->page_packed = false;
    q->page_entries = Cached::kNoEntries;
    MarkChanged(q);
  }
  if (keep) {
    Cached* q = parts[0];
    StoreLe16(q->page.data(), q->node.attributes);
    StoreLe32(q->page.data() + 4, q->node.left);
    StoreLe32(q->page.data() + 8, q->node.right);
    q->page_valid = true;
    q->page_packed = packed;
  }
}

// Repoints the neighbours outside the split whose link now leads
// elsewhere.
Status IndexTree::Relink(Cached* c, const std::vector<Cached*>& parts, uint32_t old_left,
                         uint32_t old_right) {
  struct Change {
    uint32_t page;
    bool right;  // its right link (else its left) changes
    uint32_t to;
  } changes[2] = {{old_left, true, parts.front()->offset},
                  {old_right, false, parts.back()->offset}};
  for (const Change& r : changes) {
    if (r.page == kNoPage || (r.right ? parts.front() : parts.back()) == c) continue;
    Cached* s = nullptr;
    Status err = Load(r.page, &s);
    if (err.ok() && (s->node.is_leaf() != parts.front()->node.is_leaf() ||
                     std::find(path_.begin(), path_.end(), s) != path_.end() ||
                     std::find(parts.begin(), parts.end(), s) != parts.end())) {
      err = InvalidData();  // a sibling link that leads off its level
    }
    if (!err.ok()) {
      DropChanges();
      return err;
    }
    SetLink(s, r.right, r.to);
    MarkRelinked(s);
  }
  return Status();
}

// The greatest entry of each part with the part's page: the entries of the
// node above them.
void IndexTree::PartBounds(const std::vector<Cached*>& parts, IndexNode* out) const {
  const size_t kl = form_.key_length;
  out->keys.clear();
  out->records.clear();
  out->children.clear();
  for (Cached* q : parts) {
    size_t last = q->node.size() - 1;
    out->keys.append(KeyAt(q->node, last, kl), kl);
    out->records.push_back(q->node.records[last]);
    out->children.push_back(q->offset);
  }
}

// The parent's entry for path_[depth] gives way to one for each part.
void IndexTree::ReplaceInParent(size_t depth, const std::vector<Cached*>& parts) {
  const size_t kl = form_.key_length;
  IndexNode& bounds = bounds_;
  PartBounds(parts, &bounds);
  assert(depth > 0 && slots_.size() + 1 == path_.size());
  Cached* p = path_[depth - 1];
  const size_t i = slots_[depth - 1];
  IndexNode& pn = p->node;
  pn.keys.replace(i * kl, kl, bounds.keys);
  pn.records.erase(pn.records.begin() + i);
  pn.records.insert(pn.records.begin() + i, bounds.records.begin(), bounds.records.end());
  pn.children.erase(pn.children.begin() + i);
  pn.children.insert(pn.children.begin() + i, bounds.children.begin(), bounds.children.end());
  // A page that is what packing its node gives takes the change as it
  // stands: the entries after the one replaced move up and the parts'
  // entries go in, which is what packing it again would give.
  if (p->page_valid && p->page_packed && pn.size() <= InteriorCapacity(form_.key_length)) {
    const size_t width = kl + 8;
    const size_t added = parts.size() - 1;
    uint8_t* at = p->page.data() + kNodeHeaderSize + i * width;
    std::memmove(at + (added + 1) * width, at + width, (pn.size() - added - i - 1) * width);
    for (size_t k = 0; k < parts.size(); ++k, at += width) {
      std::memcpy(at, KeyAt(pn, i + k, kl), kl);
      StoreBe32(at + kl, pn.records[i + k]);
      StoreBe32(at + kl + 4, pn.children[i + k]);
    }
    StoreLe16(p->page.data() + 2, static_cast<uint32_t>(pn.size()));
  } else {
    p->page_valid = false;
  }
  MarkChanged(p);
}

// The root keeps its page: its content moved to the parts and it becomes
// the interior node above them (which may split again).
void IndexTree::NewRoot(Cached* root, const std::vector<Cached*>& parts) {
  IndexNode top;
  PartBounds(parts, &top);
  top.attributes = kNodeRoot;
  root->node = std::move(top);
  root->height += 1;
  root->page_valid = false;
  MarkChanged(root);
}

uint32_t IndexTree::EdgeSlot(size_t height) const {
  uint64_t slot = root_ + kIndexPageSize * (uint64_t{1} + height);
  return slot > 0xFFFFFE00u ? kNoPage : static_cast<uint32_t>(slot);
}

IndexTree::Cached* IndexTree::ClaimSlot(uint32_t slot, const std::vector<Cached*>& path,
                                        size_t height) {
  if (slot == kNoPage) return nullptr;
  if (slot == pager_->end()) {
    uint32_t page = pager_->Allocate();
    if (page == 0) return nullptr;
    Cached* fresh = NewPage(page);
    fresh->height = height;
    return fresh;
  }
  if (!pager_->ValidNodeOffset(slot) || slot == root_) return nullptr;
  Cached* o = nullptr;
  if (!Load(slot, &o).ok()) return nullptr;
  if (o->dirty || o->node.size() == 0 || std::find(path.begin(), path.end(), o) != path.end()) {
    return nullptr;
  }
  // Its parent: descend for its greatest entry until a child is the slot.
  const size_t kl = form_.key_length;
  std::string key(KeyAt(o->node, o->node.size() - 1, kl), kl);
  uint32_t record = o->node.records.back();
  Cached* parent = nullptr;
  size_t index = 0;
  size_t parent_depth = 0;
  uint32_t offset = root_;
  for (size_t d = 0; d + 1 < path.size(); ++d) {
    Cached* x = nullptr;
    if (!Load(offset, &x).ok() || x->node.is_leaf()) return nullptr;
    size_t i = LowerBound(x->node, key.data(), record, kl);
    if (i == x->node.size()) return nullptr;
    if (x->node.children[i] == slot) {
      parent = x;
      index = i;
      parent_depth = d;
      break;
    }
    offset = x->node.children[i];
  }
  if (parent == nullptr) return nullptr;
  Cached* left = nullptr;
  Cached* right = nullptr;
  if (o->node.left != kNoPage &&
      (!Load(o->node.left, &left).ok() || left == o || left->node.is_leaf() != o->node.is_leaf())) {
    return nullptr;
  }
  if (o->node.right != kNoPage && (!Load(o->node.right, &right).ok() || right == o ||
                                   right->node.is_leaf() != o->node.is_leaf())) {
    return nullptr;
  }
  uint32_t page = pager_->Allocate();
  if (page == 0) return nullptr;
  Cached* moved = NewPage(page);
  moved->node = o->node;
  moved->page = o->page;
  moved->page_valid = o->page_valid;
  moved->page_packed = o->page_packed;
  moved->height = path.size() - 2 - parent_depth;
  SetChild(parent, index, page);
  MarkChanged(parent);
  for (Cached* s : {left, right}) {
    if (s == nullptr) continue;
    SetLink(s, s == left, page);
    MarkRelinked(s);
  }
  o->node = IndexNode();
  o->height = height;
  o->page_valid = false;
  MarkChanged(o);
  // The slot's page, emptied for the rightmost node of its level, and the
  // node it held moved whole to a page of its own.
  assert(o->offset == slot && moved->offset != slot && moved->node.size() > 0);
  return o;
}

bool IndexTree::Find(const char* key, uint32_t record) {
  SettleEdge();
  const size_t kl = form_.key_length;
  uint32_t offset = root_;
  bool found = false;
  for (size_t depth = 0; depth < max_depth(); ++depth) {
    Cached* c = nullptr;
    if (!Load(offset, &c).ok()) break;
    const IndexNode& n = c->node;
    size_t i = LowerBound(n, key, record, kl);
    if (n.is_leaf()) {
      found = i < n.size() && CompareEntry(KeyAt(n, i, kl), n.records[i], key, record, kl) == 0;
      break;
    }
    if (i == n.size()) break;  // greater than every key
    offset = n.children[i];
  }
  Trim();
  return found;
}

}  // namespace orvanel
