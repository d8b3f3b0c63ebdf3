/*
 * Finishes or undoes a file replacement that was interrupted, following the mark it left in the
 * directory, then clears away the remaining scratch. Run lists the leftover names, gives up if one
 * is in use, and hands a single mark to FromMark, which parses it, resolves its paths to open
 * directories and checks owners and files before Forward or Back touches anything. The facts Reach
 * gathers drive both the checks and the moves, so it has to come first. The mark is removed after
 * its moves, so that a run stopped midway still leaves it to be found. With act unset, nothing is
 * changed.
 */
#include "fsbase/settle.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fsbase/commit_mark.h"
#include "fsbase/file_util.h"
#include "fsbase/heap_array.h"
#include "fsbase/message.h"
#include "fsbase/system.h"

namespace orvanel::fsbase {

namespace {

const char kPrefix[] = ".orvanel-";

// For tag "commit" the prefix fills bytes 0 to 8 and the tag 9 to 14, so name[15] must be '-'.
// That byte can be read because both comparisons matched everything before it. The dash keeps a
// longer word that merely starts with the tag from matching.
bool Begins(const char* name, const char* tag) {
  const size_t p = sizeof kPrefix - 1;
  const size_t t = std::strlen(tag);
  return std::strncmp(name, kPrefix, p) == 0 && std::strncmp(name + p, tag, t) == 0 &&
         name[p + t] == '-';
}

bool IsMark(const char* name) { return Begins(name, "commit") || Begins(name, "rollback"); }

// The names of a directory, sorted.
class Names {
 public:
  ~Names() { Clear(); }
  bool Read(const Dir& dir, bool leftovers_only) {
    Clear();
    only_ = leftovers_only;
    if (!dir.List(&Names::Take, this)) return false;
    // Sorting makes the order of reports and removals independent of the order in which the system
    // lists names.
    if (count_ > 1) {
      std::qsort(names_, count_, sizeof(char*), [](const void* a, const void* b) {
        return std::strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
      });
    }
    return ok_;
  }
  size_t size() const { return count_; }
  const char* operator[](size_t i) const { return names_[i]; }

 private:
  static void Take(void* context, const char* name) {
    Names* self = static_cast<Names*>(context);
    if (self->only_ && !IsLeftoverName(name)) return;
    char** grown =
        static_cast<char**>(std::realloc(self->names_, sizeof(char*) * (self->count_ + 1)));
    const size_t n = std::strlen(name) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (grown == nullptr || copy == nullptr) {
      // A successful realloc has already released the old block, so the grown one must be kept
      // even when the copy failed. The count stays as it was, so Clear frees just the names that
      // were stored, and ok_ makes Read fail although List itself went through.
      if (grown != nullptr) self->names_ = grown;
      std::free(copy);
      self->ok_ = false;
      return;
    }
    std::memcpy(copy, name, n);
    self->names_ = grown;
    self->names_[self->count_++] = copy;
  }
  void Clear() {
    for (size_t i = 0; i < count_; ++i) std::free(names_[i]);
    std::free(names_);
    names_ = nullptr;
    count_ = 0;
    ok_ = true;
  }
  char** names_ = nullptr;
  size_t count_ = 0;
  bool only_ = false;
  bool ok_ = true;
};

// A path of the mark, reached from the directory part by part, never
// through a link: the directory that holds its last part, and that part.
struct Place {
  Dir dir;
  const char* base = nullptr;
  // For "a/b/c.dbf" this enters a, then b from a's handle, and leaves base at "c.dbf". The last
  // part is not opened and need not exist. base points into path, so that text must outlive the
  // Place. The root is duplicated first, so the caller's own handle stays open.
  bool Reach(const Dir& root, const char* path) {
    Dir here;
    if (!here.OpenSame(root)) return false;
    const char* start = path;
    for (;;) {
      const char* slash = std::strchr(start, '/');
      if (slash == nullptr) break;
      Dir next;
      if (!next.OpenBelow(here, start, static_cast<size_t>(slash - start), false, nullptr)) {
        return false;
      }
      here.TakeFrom(&next);
      start = slash + 1;
    }
    base = start;
    dir.TakeFrom(&here);
    return true;
  }
};

// A path a mark may name: parts that are neither empty, "." nor "..", with
// no "\\" or ":" (another separator on Windows); a staged file's or an old
// file's has a fresh name of ours in it, a target's none.
bool SoundPath(const char* path, bool fresh) {
  const char* part = path;
  bool ours = false;
  for (const char* p = path;; ++p) {
    if (*p == '/' || *p == '\0') {
      const size_t n = static_cast<size_t>(p - part);
      if (n == 0 || (n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.')) {
        return false;
      }
      ours = ours || std::strncmp(part, kPrefix, sizeof kPrefix - 1) == 0;
      if (*p == '\0') break;
      part = p + 1;
    } else if (*p == '\\' || *p == ':') {
      return false;
    }
  }
  return fresh == ours;
}

// One move of the mark with the places it names.
struct Move {
  // Points at an entry of mark_, which therefore has to stay unchanged while the moves are in use.
  const MarkedMove* marked = nullptr;
  Place staged, target, old;
  EntryFacts staged_facts, target_facts, old_facts;
};

class Settling {
 public:
  Settling(const Dir& dir, bool act, const SettleReport& report)
      : dir_(dir), act_(act), report_(report) {}

  SettleOutcome Run() {
    if (!names_.Read(dir_, true)) {
      Problem() << "cannot read the directory " << dir_.path() << ": " << LastErrorText();
      return Say(SettleResult::kFailed);
    }
    // No leftovers means no interruption: the outcome goes back with its initial values.
    if (names_.size() == 0) return outcome_;
    // Asking takes a lock for a moment, which a command that only reads
    // does not do: it reports what settling would do.
    for (size_t i = 0; i < names_.size() && act_; ++i) {
      if (dir_.InUse(names_[i])) {
        Problem() << names_[i]
                  << ": held by a replacement that is still running; nothing was settled "
                     "(try again when it is done)";
        return Say(SettleResult::kBusy);
      }
    }
    size_t marks = 0;
    for (size_t i = 0; i < names_.size(); ++i) marks += IsMark(names_[i]) ? 1 : 0;
    // A single mark may be acted on; with more, the order in which they were meant to apply cannot
    // be told from the names.
    if (marks > 1) return SeveralMarks();
    outcome_.result = SettleResult::kSettled;
    // Holds when there is no mark, or one cut short; FromMark changes the way once it has a whole
    // mark.
    outcome_.way = SettleWay::kScratch;
    for (size_t i = 0; i < names_.size() && marks == 1; ++i) {
      if (!IsMark(names_[i])) continue;
      mark_name_ = names_[i];
      const SettleResult r = FromMark();
      // Any result but kSettled must return before RemoveScratch. Staged and old files carry the
      // fresh prefix too, so the sweep would delete the very files that a later run needs to
      // finish or undo the replacement.
      if (r != SettleResult::kSettled) return Say(r);
    }
    if (act_) RemoveScratch();
    return outcome_;
  }

 private:
  // A problem line, sent when the next one starts or when the run ends.
  Message& Problem() {
    Flush();
    pending_ = true;
    return line_.Set();
  }
  void Flush() {
    if (pending_) report_.problem(report_.context, line_.c_str());
    pending_ = false;
  }
  void Done(const char* name, const char* what, const char* other = nullptr) {
    Flush();
    Message m;
    m.Set() << name << ": " << what;
    if (other != nullptr) m << " " << other;
    report_.done(report_.context, m.c_str());
  }
  SettleOutcome Say(SettleResult r) {
    Flush();
    outcome_.result = r;
    return outcome_;
  }

  SettleOutcome SeveralMarks() {
    for (size_t i = 0; i < names_.size(); ++i) {
      if (!IsMark(names_[i])) continue;
      CommitMark mark;
      char* text = nullptr;
      size_t n = 0;
      // Parse is tried only on text that was read. text starts as null, so the free that follows
      // is harmless when reading failed.
      const bool read = ReadMarkFile(dir_, names_[i], &text, &n) && mark.Parse(text, n);
      std::free(text);
      Problem() << names_[i] << ": the mark of an interrupted replacement";
      if (read) {
        line_ << " (" << static_cast<uint64_t>(mark.size())
              << (mark.size() == 1 ? " file, " : " files, ")
              << (Begins(names_[i], "commit") ? "to be finished forward" : "to be undone") << ")";
      } else {
        line_ << " (cut short or unreadable)";
      }
    }
    Problem() << "several interrupted replacements left their marks; none was settled, "
                 "since finishing one may undo or mix in another: keep the mark of the one "
                 "to settle (its lines name the files it moves), remove the others and the "
                 ".orvanel-new- files they name, and run 'orvanel repair' again, or remove "
                 "every .orvanel- name and install the catalog anew";
    return Say(SettleResult::kRefused);
  }

  SettleResult FromMark() {
    EntryFacts facts;
    char* text = nullptr;
    size_t n = 0;
    // The mark decides which files are renamed and deleted, so a link, or a file that also has
    // another name, is refused before its content is read.
    if (!dir_.Inspect(mark_name_, &facts) || facts.kind != EntryKind::kFile || facts.links != 1 ||
        !ReadMarkFile(dir_, mark_name_, &text, &n)) {
      Problem() << mark_name_
                << ": not a mark this program reads (no regular file of one link, or "
                   "unreadable); nothing was settled";
      return SettleResult::kRefused;
    }
    mark_owner_ = facts.owner;
    const bool parsed = mark_.Parse(text, n);
    // Only a commit mark gets this allowance. A rollback mark that does not parse falls through to
    // the refusal below.
    const bool cut_short = !parsed && Begins(mark_name_, "commit") && IsCutShort(text, n);
    std::free(text);
    if (cut_short && TrustedScratch(facts.owner)) {
      // Killed while writing its mark: no file had moved yet.
      return SettleResult::kSettled;
    }
    if (!parsed) {
      Problem() << mark_name_
                << ": not a whole mark of a replacement; nothing was settled (remove it "
                   "once no replacement is running, then run 'orvanel repair' again)";
      return SettleResult::kRefused;
    }
    outcome_.way = Begins(mark_name_, "commit") ? SettleWay::kForward : SettleWay::kBack;
    if (!moves_.Allocate(mark_.size())) {
      Problem() << "out of memory";
      return SettleResult::kFailed;
    }
    bool sound = true;
    // Reach stands before sound in the expression so that it runs for each move even after one has
    // failed, and all bad paths are reported together. The loop over Check instead stops at its
    // first failure.
    for (size_t i = 0; i < mark_.size(); ++i) sound = Reach(i) && sound;
    // Owners and files are looked at only if every path was reached, since a move that was not
    // reached has no facts to judge.
    if (sound) sound = OwnerOwnsTargets();
    for (size_t i = 0; i < mark_.size() && sound; ++i) sound = Check(i) && sound;
    if (!sound) {
      Problem() << mark_name_
                << ": nothing was settled, and the files are as the interruption left them";
      return SettleResult::kRefused;
    }
    // A run that only reports stops here, having passed the same mark checks as one that acts.
    if (!act_) return SettleResult::kSettled;
    const bool ok = outcome_.way == SettleWay::kForward ? Forward() : Back();
    if (!ok) return SettleResult::kFailed;
    // The mark goes last. If a move fails or the process dies earlier, the mark is still there to
    // say what remains to be done.
    if (!dir_.Remove(mark_name_)) return Failed(mark_name_, "cannot remove");
    Done(mark_name_, "removed");
    return SettleResult::kSettled;
  }

  // A strict beginning of a mark's text: what a kill while writing it
  // leaves. Nothing but the first line's words and moves can be there.
  static bool IsCutShort(const char* text, size_t n) {
    static const char kFirst[] = "orvanel replacement 1\n";
    const size_t f = sizeof kFirst - 1;
    if (std::memcmp(text, kFirst, n < f ? n : f) != 0) return false;
    return std::memchr(text, '\0', n) == nullptr && std::strstr(text, "\nend ") == nullptr;
  }

  bool Reach(size_t i) {
    const MarkedMove& m = mark_[i];
    Move& v = moves_[i];
    v.marked = &m;
    // The form of the paths is checked before any directory is entered, so ".." or an absolute
    // path never reaches OpenBelow.
    if (!SoundPath(m.staged, true) || !SoundPath(m.target, false) ||
        (m.old != nullptr && !SoundPath(m.old, true))) {
      Problem() << mark_name_ << ": names a path this program does not move (" << m.target << ")";
      return false;
    }
    if (!v.staged.Reach(dir_, m.staged) || !v.target.Reach(dir_, m.target) ||
        (m.old != nullptr && !v.old.Reach(dir_, m.old))) {
      Problem() << m.target << ": its directory cannot be entered without following a link ("
                << LastErrorText() << ")";
      return false;
    }
    // The results are not tested because a missing name is a normal state here: its facts keep
    // kind kMissing, and the later steps read from that how far the replacement had come.
    v.staged.dir.Inspect(v.staged.base, &v.staged_facts);
    v.target.dir.Inspect(v.target.base, &v.target_facts);
    if (m.old != nullptr) v.old.dir.Inspect(v.old.base, &v.old_facts);
    return true;
  }

  // The mark is followed only when whoever made it owns what it replaces.
  bool OwnerOwnsTargets() {
    // A negative owner means the system gives none to compare, and a mark made by the superuser
    // may replace files of any user.
    if (mark_owner_ < 0 || mark_owner_ == 0) return true;
    for (size_t i = 0; i < mark_.size(); ++i) {
      const Move& v = moves_[i];
      // While forward, a renamed target is the run's own new file.
      const EntryFacts& old = v.marked->old != nullptr && v.old_facts.kind != EntryKind::kMissing
                                  ? v.old_facts
                                  : v.target_facts;
      if (old.kind != EntryKind::kMissing && old.owner != mark_owner_) {
        Problem() << mark_name_ << ": made by user " << static_cast<uint64_t>(mark_owner_)
                  << ", while " << v.marked->target << " belongs to user "
                  << static_cast<uint64_t>(old.owner)
                  << ": a mark that the catalog's owner did not make";
        return false;
      }
    }
    return true;
  }

  // A new file as the mark describes it: regular, one link, the mark's
  // owner's, of the mark's size and CRC-32.
  bool IsMarkedFile(const Place& at, const EntryFacts& facts, const MarkedMove& m,
                    const char* shown) {
    const char* why = nullptr;
    uint64_t size = 0;
    uint32_t crc = 0;
    if (facts.kind != EntryKind::kFile) {
      why = facts.kind == EntryKind::kLink ? "it is a link" : "it is no regular file";
    } else if (facts.links != 1) {
      why = "it has more than one link";
    } else if (mark_owner_ >= 0 && facts.owner != mark_owner_) {
      why = "another user owns it";
    } else if (facts.size != m.size) {
      why = "its size is not the one the mark gives";
    } else if (!at.dir.Checksum(at.base, &size, &crc)) {
      why = "it cannot be read";
    } else if (size != m.size || crc != m.crc) {
      why = "its bytes are not the ones the mark gives";
    }
    if (why == nullptr) return true;
    Problem() << shown << ": not the file the replacement made (" << why << ")";
    return false;
  }

  bool Check(size_t i) {
    const Move& v = moves_[i];
    const MarkedMove& m = *v.marked;
    // A link is accepted as a target because the rename replaces the name itself and does not
    // touch what the link leads to. A directory or a device there is refused.
    if (v.target_facts.kind != EntryKind::kMissing && v.target_facts.kind != EntryKind::kFile &&
        v.target_facts.kind != EntryKind::kLink) {
      Problem() << m.target << ": no regular file is there, so nothing is moved to its name";
      return false;
    }
    if (outcome_.way == SettleWay::kForward) {
      // A staged file still present means its rename has not happened; a missing one means it has,
      // so the target must then be the new file. With three moves and a stop after the first, move
      // 0 is checked at its target and moves 1 and 2 at their staged names.
      if (v.staged_facts.kind != EntryKind::kMissing) {
        if (!IsMarkedFile(v.staged, v.staged_facts, m, m.staged)) return false;
      } else if (v.target_facts.kind == EntryKind::kMissing) {
        Problem() << m.target << ": neither it nor " << m.staged
                  << " is there, so it cannot be finished";
        return false;
      } else if (!IsMarkedFile(v.target, v.target_facts, m, m.target)) {
        return false;
      }
      return OldIsFile(v);
    }
    // Back: the old file returns; a target that had none loses the new one.
    if (m.old != nullptr) return OldIsFile(v);
    // The staged file is gone and the target exists, so Back will delete the target. It must first
    // prove to be the file the replacement added, not one somebody put there since.
    if (v.staged_facts.kind == EntryKind::kMissing && v.target_facts.kind != EntryKind::kMissing) {
      return IsMarkedFile(v.target, v.target_facts, m, m.target);
    }
    return true;
  }

  bool OldIsFile(const Move& v) {
    // A missing old file is no error: Forward has nothing to remove for it, and Back leaves its
    // target alone.
    if (v.marked->old == nullptr || v.old_facts.kind == EntryKind::kMissing ||
        v.old_facts.kind == EntryKind::kFile) {
      return true;
    }
    Problem() << v.marked->old << ": no regular file, so it is not the old " << v.marked->target;
    return false;
  }

  SettleResult Failed(const char* name, const char* what) {
    Problem() << name << ": " << what << ": " << LastErrorText();
    return SettleResult::kFailed;
  }

  // Two passes, so that no old file is deleted until all the new ones have their names. A rename
  // that fails in the first pass leaves the old files and the mark in place.
  bool Forward() {
    for (size_t i = 0; i < mark_.size(); ++i) {
      Move& v = moves_[i];
      // Already renamed before the interruption; Check has compared the target with the mark's
      // size and checksum.
      if (v.staged_facts.kind == EntryKind::kMissing) continue;
      if (!v.target.dir.RenameFrom(v.staged.dir, v.staged.base, v.target.base)) {
        Failed(v.marked->staged, "cannot be renamed");
        return false;
      }
      Done(v.marked->staged, "renamed to", v.marked->target);
    }
    for (size_t i = 0; i < mark_.size(); ++i) {
      Move& v = moves_[i];
      if (v.marked->old == nullptr || v.old_facts.kind == EntryKind::kMissing) continue;
      if (!v.old.dir.Remove(v.old.base)) {
        Failed(v.marked->old, "cannot be removed");
        return false;
      }
      Done(v.marked->old, "removed");
    }
    RemoveStagingDirectories();
    return true;
  }

  bool Back() {
    // The last move is undone first: three moves run as 2, 1, 0. Testing i before lowering it ends
    // the loop at 0 without an unsigned index wrapping round into the array access.
    for (size_t i = mark_.size(); i-- > 0;) {
      Move& v = moves_[i];
      const MarkedMove& m = *v.marked;
      if (m.old != nullptr && v.old_facts.kind != EntryKind::kMissing) {
        // On posix, renaming one link of a file over another link of the same file does nothing
        // and reports success, so the old name would stay behind. Equal device and file numbers
        // reveal that case, and the old name is removed instead.
        const bool same = v.target_facts.kind != EntryKind::kMissing &&
                          v.target_facts.device == v.old_facts.device &&
                          v.target_facts.file == v.old_facts.file;
        // A second link of a file still under its name is just dropped.
        if (same ? !v.old.dir.Remove(v.old.base)
                 : !v.target.dir.RenameFrom(v.old.dir, v.old.base, v.target.base)) {
          Failed(m.old, same ? "cannot be removed" : "cannot be renamed");
          return false;
        }
        if (same) {
          Done(m.old, "removed");
        } else {
          Done(m.old, "renamed to", m.target);
        }
      } else if (m.old == nullptr && v.staged_facts.kind == EntryKind::kMissing &&
                 v.target_facts.kind != EntryKind::kMissing) {
        if (!v.target.dir.Remove(v.target.base)) {
          Failed(m.target, "cannot be removed");
          return false;
        }
        Done(m.target, "removed (the replacement had added it)");
      }
      if (v.staged_facts.kind == EntryKind::kFile) {
        if (!v.staged.dir.Remove(v.staged.base)) {
          Failed(m.staged, "cannot be removed");
          return false;
        }
        Done(m.staged, "removed");
      }
    }
    RemoveStagingDirectories();
    return true;
  }

  // A staging directory of create's, emptied by the moves, goes too.
  void RemoveStagingDirectories() {
    for (size_t i = 0; i < mark_.size(); ++i) {
      const char* staged = mark_[i].staged;
      const char* slash = std::strchr(staged, '/');
      // Only a path with exactly one slash is considered: "x/a.dbf" names the directory x, while
      // "a.dbf" and "x/y/a.dbf" are passed over. Several moves may share a directory; once it is
      // gone KindOf no longer finds it, so it is reported once.
      if (slash == nullptr || std::strchr(slash + 1, '/') != nullptr) continue;
      char name[320];
      const size_t n = static_cast<size_t>(slash - staged);
      // A name that would not fit with its terminator is skipped, because a shortened one could
      // name some other directory.
      if (n >= sizeof name) continue;
      std::memcpy(name, staged, n);
      name[n] = '\0';
      if (dir_.KindOf(name) == EntryKind::kDirectory && dir_.RemoveSubdirectory(name)) {
        Done(name, "removed");
      }
    }
  }

  // Scratch may go when its owner is one this settling trusts: the
  // superuser, the user running it, or the directory's owner.
  bool TrustedScratch(int64_t owner) {
    if (owner < 0 || owner == 0 || owner == ProcessOwner()) return true;
    EntryFacts self;
    return dir_.InspectSelf(&self) && self.owner == owner;
  }

  void RemoveScratch() {
    // The directory is listed again because the moves have changed it since names_ was read. A
    // separate list is used because mark_name_ points into names_.
    Names left;
    if (!left.Read(dir_, true)) return;
    for (size_t i = 0; i < left.size(); ++i) {
      const char* name = left[i];
      EntryFacts facts;
      // A name that has vanished since the listing needs no removal and no report.
      if (!dir_.Inspect(name, &facts)) continue;
      if (!TrustedScratch(facts.owner)) {
        Problem() << name << ": left as it is: user " << static_cast<uint64_t>(facts.owner)
                  << " owns it, not the catalog's owner";
        // Counted for the caller, but the result stays kSettled: leftover scratch does not undo
        // what the mark's moves achieved.
        ++outcome_.left;
        continue;
      }
      bool removed = false;
      if (facts.kind == EntryKind::kDirectory) {
        removed = RemoveScratchDirectory(name);
      } else {
        removed = dir_.Remove(name);
      }
      if (removed) {
        Done(name, "removed");
      } else {
        Problem() << name << ": cannot be removed: " << LastErrorText();
        ++outcome_.left;
      }
    }
    Flush();
  }

  // A scratch directory's files, reached through its handle, then the
  // directory; one that holds a directory of its own stays.
  bool RemoveScratchDirectory(const char* name) {
    Dir sub;
    if (!sub.OpenBelow(dir_, name, std::strlen(name), false, nullptr)) return false;
    Names inside;
    // Here all names are wanted, not just leftovers, since the files inside need not carry the
    // prefix.
    if (!inside.Read(sub, false)) return false;
    for (size_t i = 0; i < inside.size(); ++i) {
      // KindOf does not follow links, so a link to a directory is removed as a name and its
      // destination is untouched. Names go in sorted order: with a file "a" and a directory "b",
      // "a" is already gone when "b" stops the work.
      if (sub.KindOf(inside[i]) == EntryKind::kDirectory) {
        // The caller prints the last error, so it is set here to give the reason for the refusal.
        errno = ENOTEMPTY;
        return false;
      }
      if (!sub.Remove(inside[i])) return false;
    }
    // The handle is closed before the removal because on Windows an open one holds the directory
    // in place.
    sub.Close();
    return dir_.RemoveSubdirectory(name);
  }

  // Both this and report_ are references, so the caller's objects must outlive the Settling.
  const Dir& dir_;
  const bool act_;
  const SettleReport& report_;
  SettleOutcome outcome_;
  Names names_;
  Message line_;
  bool pending_ = false;
  // Points into names_, which must not be read again while the mark is being settled.
  const char* mark_name_ = nullptr;
  int64_t mark_owner_ = -1;
  CommitMark mark_;
  HeapArray<Move> moves_;
};

}  // namespace

// Names with the prefix are leftovers, except ".orvanel-accepted-" followed by nothing but at
// least four lowercase hex digits. ".orvanel-accepted-03fa" is therefore kept out of all settling,
// while the same name ending in "3fa" (too short) or "03FA" (capitals) counts as a leftover and
// may be removed.
bool IsLeftoverName(const char* name) {
  if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return false;
  static const char kAccepted[] = ".orvanel-accepted-";
  if (std::strncmp(name, kAccepted, sizeof kAccepted - 1) != 0) return true;
  const char* digits = name + sizeof kAccepted - 1;
  size_t n = 0;
  for (; digits[n] != '\0'; ++n) {
    const char c = digits[n];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return true;
  }
  return n < 4;
}

SettleOutcome SettleInterrupted(const Dir& dir, bool act, const SettleReport& report) {
  Settling settling(dir, act, report);
  return settling.Run();
}

}  // namespace orvanel::fsbase
