// The B+-tree of one compact index: descend, insert with splits
// (index_tree.cc), its page cache (index_tree_cache.cc), the append at its
// right edge (index_tree_edge.cc) and a checking walk (index_tree_walk.cc).
//
// Interior entries carry the greatest key (and its record number) of the
// subtree under their child; a search descends into the first entry not
// below the target. The root keeps its page for the life of the file: when
// it splits, its content moves to new pages and the root page becomes the
// interior node above them, so the tag header never changes.
//
// Pages are kept decoded in a small cache: the path an insert took plus a
// few more, so that keys arriving in ascending order touch only cached
// pages. In write-through mode every insert writes the pages it changed
// before it returns, in an order that keeps the tree readable if the
// process dies between two writes: new pages first, then the changed pages
// from the root down (each then points only at pages already written), then
// the neighbours whose sibling link changed.
//
// Keys mostly arrive in ascending order. The path to the rightmost leaf is
// kept as the edge: such a key goes after that leaf's last entry and into
// the bounds above it, in their decoded nodes and pages alike, and only the
// bytes it changed go to the file, through the writer's mapping. The
// leaf's decoded node takes those keys a batch at a time; every other use
// of the cache settles it first.

#ifndef ORVANEL_XBASE_CDX_INDEX_TREE_H_
#define ORVANEL_XBASE_CDX_INDEX_TREE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/status.h"
#include "xbase/cdx/index_file.h"
#include "xbase/cdx/index_page.h"
#include "xbase/cdx/leaf_tail.h"

namespace orvanel {

class IndexPager;

class IndexTree {
 public:
  IndexTree(IndexPager* pager, uint32_t root, KeyForm form);
  ~IndexTree();

  IndexTree(const IndexTree&) = delete;
  IndexTree& operator=(const IndexTree&) = delete;

  const KeyForm& form() const { return form_; }
  // Changes how keys are padded; drops every cached page.
  void set_form(KeyForm form);

  // Makes the root page an empty root leaf (not yet written).
  void InitEmptyRoot();

  // Off: changed pages stay in the cache and are written when they leave
  // it or at Flush (for building a new file). On: each insert writes its
  // pages before it returns.
  void set_write_through(bool on) { write_through_ = on; }
  Status Flush();

  // Adds (key, record); key has the form's length. An entry already there
  // is left alone. 13 when the tree on disk turns out to be damaged.
  Status Insert(const char* key, uint32_t record);

  // Whether (key, record) is found by descending from the root.
  bool Find(const char* key, uint32_t record);

  // Walks the whole tree, each page at most once, and checks it: pages in
  // range and visited once, leaves all at one depth, siblings linked in
  // order on every level, interior keys bounding their subtrees and, with
  // check_order, keys strictly ascending. Appends the entries to *out when
  // out is not null. 13 when the tree is not sound.
  Status Walk(std::vector<IndexEntry>* out, bool check_order);
  // The same walk handing each leaf entry, in key order, to *visit (when
  // not null) instead of collecting them. A visitor returning false ends
  // the walk early with success, the rest of the tree unchecked.
  Status ForEach(const EntryVisitor* visit, bool check_order);

 private:
  struct Cached;
  // No real tree is deeper: even two entries per interior node reach 2^32
  // keys in 32 levels.
  static constexpr size_t kDepthLimit = 64;
  struct Range {
    size_t begin;
    size_t end;
  };

  // The steps of an insert (Insert), each on path_ and slots_.
  bool AppendAtRightEdge(const char* key, uint32_t record, bool* stored);
  Status Descend(const char* key, uint32_t record);
  bool InsertIntoLeaf(const char* key, uint32_t record, size_t* pos, bool* appended, bool* full);
  Status Rebalance(size_t pos, bool appended, bool full);
  bool RaiseBound(size_t depth);
  Status Split(size_t depth, size_t at, size_t inserted, bool cut_at, std::vector<Cached*>* parts);
  Status PlaceParts(size_t depth, size_t count, std::vector<Cached*>* parts);
  void FillParts(Cached* c, const std::vector<Range>& pieces, const std::vector<Cached*>& parts,
                 uint32_t old_left, uint32_t old_right);
  Status Relink(Cached* c, const std::vector<Cached*>& parts, uint32_t old_left,
                uint32_t old_right);
  void PartBounds(const std::vector<Cached*>& parts, IndexNode* out) const;
  void ReplaceInParent(size_t depth, const std::vector<Cached*>& parts);
  void NewRoot(Cached* root, const std::vector<Cached*>& parts);
  // Keeps the path of an insert that reached the file for the next one.
  void RememberPath();
  // Makes that path the edge the next ascending key appends at, when it
  // runs along the right edge of the tree to a leaf whose page is valid.
  bool ArmEdge();
  // Fills path_ and slots_ with the right edge of the tree, from the root
  // along the last child of every level, when the cache holds all of it.
  bool CachedRightEdge();
  // Stores the bytes an append at the edge changed into the writer's
  // mapping; false, with nothing stored, where it does not cover them.
  bool StoreEdge();
  // Whether every interior page of the edge is valid.
  bool EdgePagesValid();
  // Gives the leaf's node the keys waiting for it and the edge's pages
  // their stamps; called before the cache is used any other way.
  void SettleEdge();
  void FlushEdgeKeys();

  Status Load(uint32_t offset, Cached** out);
  Cached* NewPage(uint32_t offset);
  size_t interior_limit() const;
  std::vector<Range> Partition(const IndexNode& node, size_t at, size_t inserted) const;
  struct Walker;
  // The decoded page at `offset` when the cache holds it, else null.
  const IndexNode* CachedNode(uint32_t offset) const;

  // The page that keeps the rightmost node of the level `height` above the
  // leaves: the pages right after the root, lowest level first.
  uint32_t EdgeSlot(size_t height) const;
  // Frees that page for the rightmost node of its level: moves the node
  // now there to a new page at the end and repoints its parent and
  // neighbours. Returns the page emptied, or null when it cannot be had
  // (the node there is on the current path, already changed, or not found
  // from the root).
  Cached* ClaimSlot(uint32_t slot, const std::vector<Cached*>& path, size_t height);
  void SetLink(Cached* c, bool right, uint32_t to);
  void SetBound(Cached* p, size_t i, const char* key, uint32_t record);
  void SetChild(Cached* p, size_t i, uint32_t child);
  void SetDirty(Cached* c);
  // Takes a page off the dirty list.
  void Unlist(Cached* c);
  // Drop one page or every page from the cache.
  void Forget(uint32_t offset);
  void ForgetAll();
  // The cached pages that differ from the file, in file order.
  const std::vector<Cached*>& DirtyPages();
  void MarkChanged(Cached* c);
  void MarkRelinked(Cached* c);
  Status EncodeIfNeeded(Cached* c);
  Status WriteChanged();
  // Encodes and writes the pages in the given order, then counts them as
  // clean; on failure every change is dropped.
  Status WritePagesInOrder(const std::vector<Cached*>& order);
  // The same for dirty_ when it is one run of adjacent pages the file
  // holds, each changed (not only relinked), in file order.
  Status WriteRun();
  void DropChanges();
  void Trim();
  Status Evict(Cached* c);
  size_t max_depth() const;

  IndexPager* pager_;
  uint32_t root_;
  KeyForm form_;
  bool write_through_ = true;
  uint64_t stamp_ = 0;
  uint64_t committed_end_;
  std::map<uint32_t, std::unique_ptr<Cached>> cache_;
  // The insert under way: its pages, root first, and the child taken in
  // each interior one. Kept between calls so that an insert allocates
  // nothing in the usual case.
  std::vector<Cached*> path_;
  std::vector<size_t> slots_;
  std::vector<Cached*> fresh_, changed_, links_, order_;
  // The same for a split: its parts, their entries and their bounds.
  std::vector<Cached*> parts_;
  std::vector<IndexNode> split_nodes_;
  IndexNode bounds_;
  // The cached pages that differ from the file, each once, so that a
  // write need not scan the cache. A page leaves the cache only through
  // Forget or ForgetAll, which keep this list and generation_ right.
  std::vector<Cached*> dirty_;
  // Counts the pages dropped from the cache: a remembered page pointer is
  // still good while it is unchanged.
  uint64_t generation_ = 0;
  // The path of the last insert, root first, while generation_ says its
  // pages are still cached: the next ascending key descends the same way.
  std::vector<Cached*> hint_;
  std::vector<size_t> hint_slots_;  // the child taken in each interior node of hint_
  uint64_t hint_generation_ = UINT64_MAX;
  // The edge that hint_ runs along while edge_generation_ is generation_:
  // for each interior level, where the bound of the leaf's subtree lies in
  // its page and in its decoded node.
  static constexpr uint64_t kNoGeneration = UINT64_MAX;
  struct EdgeBound {
    uint8_t* entry;
    char* key;
    uint32_t* record;
    uint64_t offset;  // the entry's in the file
  };
  uint64_t edge_generation_ = kNoGeneration;
  Cached* edge_leaf_ = nullptr;
  size_t edge_levels_ = 0;
  std::array<EdgeBound, kDepthLimit> edge_bounds_;
  bool edge_pages_valid_ = false;
  // Appends used the edge's pages since SettleEdge last stamped them.
  bool edge_touched_ = false;
  // The leaf's page as appends see it, and its last entry.
  LeafTail edge_tail_;
  const char* edge_last_key_ = nullptr;
  uint32_t edge_last_record_ = 0;
  // The entries appended to the leaf's page that its decoded node does not
  // hold yet, kEdgeKeys at most: their keys back to back, their records.
  static constexpr size_t kEdgeKeys = 32;
  std::string edge_keys_;
  std::array<uint32_t, kEdgeKeys> edge_records_;
  size_t edge_pending_ = 0;
  // The bytes of the file an append at the edge changes lie within
  // [edge_begin_, edge_end_), but for the leaf's new key bytes.
  uint64_t edge_begin_ = 0;
  uint64_t edge_end_ = 0;
  std::vector<std::pair<uint32_t, const uint8_t*>> writes_;
  std::vector<const uint8_t*> run_;
};

}  // namespace orvanel

#endif  // ORVANEL_XBASE_CDX_INDEX_TREE_H_
