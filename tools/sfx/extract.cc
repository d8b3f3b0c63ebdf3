#include "sfx/extract.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fsbase/catalog_files.h"
#include "fsbase/commit_mark.h"
#include "fsbase/file_util.h"
#include "fsbase/interrupt.h"
#include "fsbase/safe_dir.h"
#include "fsbase/settle.h"
#include "fsbase/table_claim.h"
#include "sfx/entry_name.h"
#include "zip/dos_time.h"
#include "zip/zip_reader.h"

namespace orvanel::sfx {

namespace {

using fsbase::Dir;
using fsbase::EntryKind;
using fsbase::FreshFile;
using fsbase::TableClaim;

// "DIR/NAME" for messages, with one separator whatever DIR ends with.
fsbase::Piece InDir(const Dir& dir) {
  const char* p = dir.path();
  size_t n = std::strlen(p);
  while (n > 1 && (p[n - 1] == '/' || p[n - 1] == '\\')) --n;
  return fsbase::Piece{p, n};
}

bool OutOfMemory(fsbase::Message* error) {
  error->Set() << "out of memory";
  return false;
}

// A request to end the program (see interrupt.h), seen at each step.
bool EndRequested(fsbase::Message* error) {
  if (fsbase::EndRequested() == 0) return false;
  error->Set() << "interrupted; nothing was extracted";
  return true;
}

// An entry's name for a message, cut where a hostile one would crowd out
// the reason.
fsbase::Piece Shown(const zip::Entry& e) {
  return fsbase::Piece{e.name, e.name_size < 100 ? e.name_size : 100};
}

bool Refuse(const zip::Entry& e, const char* why, fsbase::Message* error) {
  error->Set() << "refusing entry \"" << Shown(e) << (e.name_size > 100 ? "..." : "")
               << "\": " << why << "; nothing was extracted";
  return false;
}

// A link entry would make the next entry's path lead anywhere.
bool IsLinkEntry(const zip::Entry& e) {
  const unsigned kUnixHost = 3;
  const uint32_t kTypeMask = 0170000, kLink = 0120000;
  const uint32_t kReparsePoint = 0x400;
  if ((e.version_made_by >> 8) == kUnixHost &&
      ((e.external_attributes >> 16) & kTypeMask) == kLink) {
    return true;
  }
  return (e.external_attributes & kReparsePoint) != 0;
}

// The eight table files of one server and nothing else: the first entry
// that is not one of them is named. Every file within its bound.
bool CheckIsCatalog(const zip::Directory& dir, char* sid, fsbase::Message* error) {
  const zip::Entry* seen[fsbase::kCatalogFileCount] = {};
  for (const zip::Entry& e : dir) {
    char entry_sid[5];
    const int which = fsbase::CatalogFileIndex(e.name, e.name_size, entry_sid);
    if (which < 0) {
      return Refuse(e,
                    "it is not one of a catalog's table files (CAT_, SVC_, BRDC or "
                    "DPAT, the server's four hexadecimal digits, .dbf or .cdx)",
                    error);
    }
    if (sid[0] != '\0' && std::memcmp(sid, entry_sid, 4) != 0) {
      error->Set() << "refusing entry \"" << Shown(e) << "\": it is a table file of server "
                   << entry_sid << ", and the package's first entry one of server " << sid
                   << "; a package holds one server's catalog; nothing was extracted";
      return false;
    }
    std::memcpy(sid, entry_sid, 5);
    if (const zip::Entry* first = seen[which]) {
      const bool same =
          first->name_size == e.name_size && std::memcmp(first->name, e.name, e.name_size) == 0;
      if (same) return Refuse(e, "its name appears twice", error);
      error->Set() << "refusing entry \"" << e.quoted_name()
                   << "\": its name differs only in case from \"" << first->quoted_name()
                   << "\"; nothing was extracted";
      return false;
    }
    seen[which] = &e;
    const fsbase::CatalogFile& file = fsbase::CatalogFileAt(static_cast<size_t>(which));
    if (e.uncompressed_size > file.max_size) {
      error->Set() << "refusing entry \"" << e.quoted_name() << "\": it declares "
                   << uint64_t{e.uncompressed_size} << " bytes, more than " << file.what
                   << " can hold (" << file.max_size << "); nothing was extracted";
      return false;
    }
    if (e.compressed_size > fsbase::MaxCompressedBytes(e.uncompressed_size)) {
      error->Set() << "refusing entry \"" << e.quoted_name() << "\": its "
                   << uint64_t{e.compressed_size} << " compressed bytes are more than "
                   << uint64_t{e.uncompressed_size} << " bytes ever need; nothing was extracted";
      return false;
    }
  }
  for (size_t i = 0; i < fsbase::kCatalogFileCount; ++i) {
    if (seen[i] != nullptr) continue;
    const fsbase::CatalogFile& file = fsbase::CatalogFileAt(i);
    error->Set() << "not a whole catalog: the package holds no " << file.prefix
                 << (sid[0] != '\0' ? sid : "SSSS") << file.extension << " (" << file.what
                 << "); nothing was extracted";
    return false;
  }
  return true;
}

bool CheckArchive(zip::ByteSource* source, const zip::Directory& dir, uint64_t* data_offsets,
                  char* sid, fsbase::Message* error) {
  for (const zip::Entry& e : dir) {
    if (const char* why = CheckEntryName(e.name, e.name_size)) {
      error->Set() << "refusing entry \"" << Shown(e) << (e.name_size > 100 ? "..." : "")
                   << "\": its name " << why << "; nothing was extracted";
      return false;
    }
    if (IsLinkEntry(e)) return Refuse(e, "it is a link", error);
  }
  if (!CheckIsCatalog(dir, sid, error)) return false;
  // Each entry's header and data lie after the one before's, so that no
  // byte is read for two entries: entries that share their data could
  // declare any total from a small file.
  uint64_t end_of_previous = 0;
  for (size_t i = 0; i < dir.size(); ++i) {
    const zip::Entry& e = dir[i];
    if (e.local_header_offset < end_of_previous) {
      error->Set() << "damaged archive: entry \"" << e.quoted_name()
                   << "\" overlaps the entry before it, or lies before it";
      return false;
    }
    if (!zip::LocateData(source, dir, e, &data_offsets[i], error)) return false;
    end_of_previous = data_offsets[i] + e.compressed_size;
  }
  for (size_t i = 0; i < dir.size(); ++i) {
    if (EndRequested(error)) return false;
    if (!zip::DecodeEntry(source, dir[i], data_offsets[i], nullptr, error)) {
      return false;
    }
  }
  return true;
}

// The directories the target path lacked, made after the archive was found
// sound and removed again when the extraction fails.
class MadeTarget {
 public:
  ~MadeTarget() {
    for (size_t i = 0; i < count_; ++i) std::free(made_[i]);
    std::free(made_);
  }
  bool Make(const char* path) {
    if (fsbase::Stat(path).kind == fsbase::PathKind::kDirectory) return true;
    const size_t len = std::strlen(path);
    for (size_t i = 1; i <= len; ++i) {
      const bool end = i == len;
      if (!end && path[i] != '/' && path[i] != '\\') continue;
      if (!end && (path[i - 1] == '/' || path[i - 1] == '\\')) continue;
      if (fsbase::IsDriveColon(path[i - 1])) continue;  // "C:\" is a drive
      char* prefix = static_cast<char*>(std::malloc(i + 1));
      if (prefix == nullptr) return false;
      std::memcpy(prefix, path, i);
      prefix[i] = '\0';
      if (fsbase::Stat(prefix).kind == fsbase::PathKind::kMissing) {
        if (!fsbase::MakeDirectory(prefix) || !Remember(prefix)) {
          std::free(prefix);
          return false;
        }
      } else {
        std::free(prefix);
      }
    }
    return fsbase::Stat(path).kind == fsbase::PathKind::kDirectory;
  }
  void Undo() {
    while (count_ > 0) {
      fsbase::RemoveEmptyDirectory(made_[--count_]);
      std::free(made_[count_]);
    }
  }

 private:
  bool Remember(char* prefix) {
    char** grown = static_cast<char**>(std::realloc(made_, sizeof(char*) * (count_ + 1)));
    if (grown == nullptr) return false;
    made_ = grown;
    made_[count_++] = prefix;
    return true;
  }
  char** made_ = nullptr;
  size_t count_ = 0;
};

// One entry on its way in: the directory it goes to, the new file under its
// fresh name, and the signals held on both the old table and the new one.
struct Slot {
  Dir parent;
  FreshFile staged;
  TableClaim old_claim;
  TableClaim new_claim;
  const char* base = nullptr;  // the last part of the entry's name
  char kept[320] = {};         // the old file's second name, once made
  bool linked = false;         // kept is a second link, not the old file moved
  bool renamed = false;        // the new file has the entry's name
  bool had_old = false;
};

// A directory made below the target, by the length of the entry name's
// prefix that names it.
struct MadeDirectory {
  size_t entry;
  size_t prefix;
};

class Extraction {
 public:
  Extraction(zip::ByteSource* source, const zip::Directory& dir, const uint64_t* offsets,
             fsbase::Message* error)
      : source_(source), dir_(dir), offsets_(offsets), error_(error) {}
  ~Extraction() { std::free(made_); }

  bool Run(const char* target) {
    if (!root_.OpenNamed(target)) {
      error_->Set() << "cannot open " << target << ": " << fsbase::LastErrorText();
      return false;
    }
    if (!SettleFirst()) return false;
    // CheckArchive took eight entries, no more; never past the slots.
    if (dir_.size() > fsbase::kCatalogFileCount) {
      error_->Set() << "not a catalog: " << uint64_t{dir_.size()} << " entries";
      return false;
    }
    for (size_t i = 0; i < dir_.size(); ++i) {
      if (EndRequested(error_) || !Stage(i)) return Fail();
    }
    fsbase::StopForTest("extract-staged");
    // From here on an interruption is finished forward: the mark, whole
    // and on the disk before the first rename, names every move (see
    // fsbase/settle.h). It is held until the last rename is done.
    if (!WriteMark()) {
      error_->Set() << "cannot write in " << InDir(root_) << ": " << fsbase::LastErrorText();
      return Fail();
    }
    for (size_t i = 0; i < dir_.size(); ++i) {
      if (EndRequested(error_) || !Commit(i)) return Fail();
      if (i == 0) fsbase::StopForTest("extract-renamed");
    }
    if (EndRequested(error_)) return Fail();
    Finish();
    return true;
  }

 private:
  // What an interrupted replacement left in the directory is settled
  // first, by the rule repair follows; when the rule does not settle it,
  // nothing is extracted.
  bool SettleFirst() {
    struct Said {
      fsbase::Message* error;
      const Dir* root;
      bool first = true;
      static void Done(void*, const char* line) {
        std::fputs("settled what an interrupted replacement left: ", stderr);
        std::fputs(line, stderr);
        std::fputs("\n", stderr);
      }
      static void Problem(void* context, const char* line) {
        Said* said = static_cast<Said*>(context);
        if (said->first) {
          said->error->Set() << "an interrupted replacement in " << InDir(*said->root)
                             << " is not settled: ";
        } else {
          *said->error << "; ";
        }
        *said->error << line;
        said->first = false;
      }
    } said{error_, &root_};
    const fsbase::SettleReport report{&Said::Done, &Said::Problem, &said};
    const fsbase::SettleOutcome outcome = fsbase::SettleInterrupted(root_, true, report);
    switch (outcome.result) {
      case fsbase::SettleResult::kNothing:
      case fsbase::SettleResult::kSettled:
        // Another user's scratch stays where it is, named.
        if (outcome.left > 0) {
          std::fputs("warning: ", stderr);
          std::fputs(error_->c_str(), stderr);
          std::fputs("\n", stderr);
        }
        error_->Set();
        return true;
      case fsbase::SettleResult::kBusy:
      case fsbase::SettleResult::kRefused:
        *error_ << "; nothing was extracted";
        return false;
      case fsbase::SettleResult::kFailed:
        *error_ << "; nothing was extracted, and 'orvanel repair' finishes what was begun";
        return false;
    }
    return false;
  }

  // The path of name in slot s's directory, relative to the root, as the
  // mark gives it.
  bool MarkPath(const Slot& s, size_t entry, const char* name, char* out, size_t size) const {
    const zip::Entry& e = dir_[entry];
    const size_t prefix = static_cast<size_t>(s.base - e.name);
    const size_t n = std::strlen(name);
    if (prefix + n + 1 > size) return false;
    std::memcpy(out, e.name, prefix);
    std::memcpy(out + prefix, name, n + 1);
    return true;
  }

  bool WriteMark() {
    fsbase::CommitMark mark;
    for (size_t i = 0; i < dir_.size(); ++i) {
      Slot& s = slots_[i];
      if (s.base == nullptr) continue;
      // The old file's second name is chosen now, so that the mark can
      // name it.
      if (s.parent.KindOf(s.base) != EntryKind::kMissing) {
        s.parent.FreshName("old", s.kept, sizeof s.kept, s.base);
      }
      char staged[640], target[640], old[640];
      if (!MarkPath(s, i, s.staged.name(), staged, sizeof staged) ||
          !MarkPath(s, i, s.base, target, sizeof target) ||
          (s.kept[0] != '\0' && !MarkPath(s, i, s.kept, old, sizeof old)) ||
          !mark.Add(staged, target, s.kept[0] != '\0' ? old : nullptr, dir_[i].uncompressed_size,
                    dir_[i].crc32)) {
        errno = ENOMEM;
        return false;
      }
      // The staged file's name must outlive a crash as its bytes do.
      if (!s.parent.Sync()) return false;
    }
    return root_.CreateFresh("commit", &marker_) && mark.WriteTo(&marker_) && root_.Sync();
  }

  // Enters every directory of entry i's path, making those that are
  // missing, and leaves the last in *at. A link on the way stops it.
  bool Walk(size_t i, size_t upto, Dir* at) {
    const zip::Entry& e = dir_[i];
    Dir here;
    if (!here.OpenSame(root_)) {
      error_->Set() << "cannot open " << root_.path() << ": " << fsbase::LastErrorText();
      return false;
    }
    size_t start = 0;
    while (start < upto) {
      const void* slash = std::memchr(e.name + start, '/', upto - start);
      const size_t end = slash ? static_cast<const char*>(slash) - e.name : upto;
      Dir next;
      bool made = false;
      if (!next.OpenBelow(here, e.name + start, end - start, true, &made)) {
        const int why = errno;
        error_->Set() << "cannot make directory " << InDir(here) << "/"
                      << fsbase::Piece{e.name + start, end - start} << ": ";
        if (why == ELOOP) {
          *error_ << "it is a link, which is not followed";
        } else {
          errno = why;
          *error_ << fsbase::LastErrorText();
        }
        return false;
      }
      if (made && !RememberMade(i, end)) return OutOfMemory(error_);
      here.TakeFrom(&next);
      start = end + 1;
    }
    at->TakeFrom(&here);
    return true;
  }

  bool RememberMade(size_t entry, size_t prefix) {
    MadeDirectory* grown =
        static_cast<MadeDirectory*>(std::realloc(made_, sizeof(MadeDirectory) * (made_count_ + 1)));
    if (grown == nullptr) return false;
    made_ = grown;
    made_[made_count_++] = {entry, prefix};
    return true;
  }

  // Writes entry i in full under a fresh name beside its target, and takes
  // a writer's signals on the table it replaces and on its own new file.
  bool Stage(size_t i) {
    const zip::Entry& e = dir_[i];
    Slot& s = slots_[i];
    // A catalog's entries are plain names (CheckIsCatalog): each goes
    // straight into the target directory.
    if (!Walk(i, 0, &s.parent)) return false;
    s.base = e.name;
    if (fsbase::IsTableFileName(s.base) && !ClaimOld(s)) return false;
    if (!s.parent.CreateFresh("new", &s.staged, s.base)) {
      error_->Set() << "cannot create a file in " << s.parent.path() << ": "
                    << fsbase::LastErrorText();
      return false;
    }
    if (!WriteStaged(e, i, &s)) return false;
    if (fsbase::IsTableFileName(s.base) &&
        s.new_claim.ClaimOpen(s.parent, s.base, s.staged.native()) !=
            TableClaim::Result::kClaimed) {
      error_->Set() << "cannot take the writer's locks on the new " << InDir(s.parent) << "/"
                    << s.base;
      return false;
    }
    return true;
  }

  bool ClaimOld(Slot& s) {
    switch (s.old_claim.Claim(s.parent, s.base)) {
      case TableClaim::Result::kClaimed:
      case TableClaim::Result::kMissing:
        return true;
      case TableClaim::Result::kInUse:
        error_->Set() << "refusing to replace " << InDir(s.parent) << "/" << s.base
                      << ": in use by another program; nothing was extracted";
        return false;
      case TableClaim::Result::kRefused:
        break;
    }
    const int why = errno;
    error_->Set() << "refusing to replace " << InDir(s.parent) << "/" << s.base
                  << ": it cannot be opened for writing: ";
    if (why == ELOOP) {
      *error_ << "it is a link";
    } else {
      errno = why;
      *error_ << fsbase::LastErrorText();
    }
    *error_ << "; nothing was extracted";
    return false;
  }

  struct Sink {
    FreshFile* file;
    const Slot* slot;
  };

  static bool WriteToFile(void* context, const unsigned char* data, size_t n,
                          fsbase::Message* error) {
    Sink* s = static_cast<Sink*>(context);
    if (EndRequested(error)) return false;
    if (!s->file->Write(data, n)) {
      error->Set() << "cannot write " << InDir(s->slot->parent) << "/" << s->slot->base << ": "
                   << fsbase::LastErrorText();
      return false;
    }
    return true;
  }

  bool WriteStaged(const zip::Entry& e, size_t i, Slot* s) {
    Sink ctx{&s->staged, s};
    const zip::Sink sink{&WriteToFile, &ctx};
    if (!zip::DecodeEntry(source_, e, offsets_[i], &sink, error_)) return false;
    const int64_t mtime = zip::FromDosTime({e.dos_time, e.dos_date});
    if (mtime >= 0) s->staged.SetModificationTime(mtime);
    if (!s->staged.Sync()) {
      error_->Set() << "cannot write " << InDir(s->parent) << "/" << s->base << ": "
                    << fsbase::LastErrorText();
      return false;
    }
    return true;
  }

  // Gives entry i's new file its name; the old one stays under a second
  // name until every entry is in.
  bool Commit(size_t i) {
    Slot& s = slots_[i];
    if (s.base == nullptr) return true;  // never staged
    const EntryKind kind = s.parent.KindOf(s.base);
    if (kind == EntryKind::kDirectory) {
      errno = EISDIR;
      return RenameFailed(i);
    }
    if (fsbase::OpenFilesKeepTheirNames()) {
      // Neither file could be renamed while open: both are let go at the
      // last moment.
      s.new_claim.Release();
      s.staged.Close();
      s.old_claim.Release();
    }
    if (kind != EntryKind::kMissing) {
      if (s.kept[0] == '\0') s.parent.FreshName("old", s.kept, sizeof s.kept, s.base);
      s.had_old = true;
      // A second link keeps the name filled while the new file is renamed
      // over it. Not on Windows: a file open without sharing deletion
      // could not lose that second name again, so the old file is moved
      // aside instead, which such a reader refuses at once.
      if (!fsbase::OpenFilesKeepTheirNames()) s.linked = s.parent.Link(s.base, s.kept);
      if (!s.linked && !s.parent.Rename(s.base, s.kept)) {
        s.had_old = false;
        return RenameFailed(i);
      }
    }
    if (!s.parent.Rename(s.staged.name(), s.base)) {
      const int why = errno;
      PutBack(s);
      errno = why;
      return RenameFailed(i);
    }
    s.renamed = true;
    return true;
  }

  bool RenameFailed(size_t i) {
    const Slot& s = slots_[i];
    error_->Set() << "cannot replace " << InDir(s.parent) << "/" << s.base << ": "
                  << fsbase::LastErrorText() << "; every file was left as it was";
    return false;
  }

  // Returns the old file of one slot to its name.
  static void PutBack(Slot& s) {
    if (!s.had_old) {
      if (s.renamed) s.parent.Remove(s.base);
    } else if (s.linked && !s.renamed) {
      s.parent.Remove(s.kept);
    } else {
      s.parent.Rename(s.kept, s.base);
    }
    s.had_old = false;
    s.renamed = false;
  }

  bool Fail() {
    // Undone backward, under the mark renamed to say so, should this be
    // interrupted too.
    char rollback[320] = {};
    if (marker_.name()[0] != '\0') {
      fsbase::TurnToRollback(root_, &marker_, rollback, sizeof rollback);
    }
    for (size_t i = dir_.size(); i-- > 0;) {
      Slot& s = slots_[i];
      const bool staged_left = !s.renamed && s.staged.name()[0] != '\0';
      if (s.renamed || s.had_old) PutBack(s);
      s.new_claim.Release();
      s.staged.Close();
      if (staged_left) s.parent.Remove(s.staged.name());
      s.old_claim.Release();
    }
    RemoveMadeDirectories();
    if (marker_.name()[0] != '\0') {
      fsbase::RemoveHeldMark(root_, &marker_, rollback[0] != '\0' ? rollback : marker_.name());
    }
    return false;
  }

  void RemoveMadeDirectories() {
    for (size_t i = dir_.size(); i-- > 0;) slots_[i].parent.Close();
    while (made_count_ > 0) {
      const MadeDirectory m = made_[--made_count_];
      const zip::Entry& e = dir_[m.entry];
      size_t slash = m.prefix;
      while (slash > 0 && e.name[slash - 1] != '/') --slash;
      Dir parent;
      // The walk to a directory we made goes through no link: it was
      // entered the same way a moment ago.
      if (!Reenter(e, slash > 0 ? slash - 1 : 0, &parent)) continue;
      char* part = static_cast<char*>(std::malloc(m.prefix - slash + 1));
      if (part == nullptr) continue;
      std::memcpy(part, e.name + slash, m.prefix - slash);
      part[m.prefix - slash] = '\0';
      parent.RemoveSubdirectory(part);
      std::free(part);
    }
  }

  bool Reenter(const zip::Entry& e, size_t upto, Dir* at) {
    Dir here;
    if (!here.OpenSame(root_)) return false;
    size_t start = 0;
    while (start < upto) {
      const void* slash = std::memchr(e.name + start, '/', upto - start);
      const size_t end = slash ? static_cast<const char*>(slash) - e.name : upto;
      Dir next;
      if (!next.OpenBelow(here, e.name + start, end - start, false, nullptr)) {
        return false;
      }
      here.TakeFrom(&next);
      start = end + 1;
    }
    at->TakeFrom(&here);
    return true;
  }

  // Every entry is in: the old files' second names go, then every signal.
  void Finish() {
    for (size_t i = 0; i < dir_.size(); ++i) {
      Slot& s = slots_[i];
      if (s.had_old) s.parent.Remove(s.kept);
      s.new_claim.Release();
      s.staged.Close();
      s.old_claim.Release();
    }
    fsbase::RemoveHeldMark(root_, &marker_, marker_.name());
  }

  zip::ByteSource* source_;
  const zip::Directory& dir_;
  const uint64_t* offsets_;
  fsbase::Message* error_;
  Dir root_;
  FreshFile marker_;
  // A sound archive is a catalog: one slot for each of its eight files.
  Slot slots_[fsbase::kCatalogFileCount];
  MadeDirectory* made_ = nullptr;
  size_t made_count_ = 0;
};

}  // namespace

bool ExtractArchive(zip::ByteSource* source, const char* target_dir, fsbase::Message* error,
                    const BeforeWriting* before) {
  // Larger than any catalog's package: refused before a byte of it is read.
  if (source->Size() > fsbase::MaxPackageBytes()) {
    error->Set() << "refusing the package: its " << source->Size()
                 << " bytes are more than a catalog's package can be (" << fsbase::MaxPackageBytes()
                 << "); nothing was extracted";
    return false;
  }
  zip::Directory dir;
  if (!dir.Read(source, error)) return false;

  uint64_t* data_offsets =
      static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * (dir.size() ? dir.size() : 1)));
  if (data_offsets == nullptr) return OutOfMemory(error);
  struct Release {
    void* p;
    ~Release() { std::free(p); }
  } release{data_offsets};
  char sid[5] = {};
  if (!CheckArchive(source, dir, data_offsets, sid, error)) return false;
  if (before != nullptr && !before->approve(before->context, sid, error)) return false;

  // Only a sound archive makes its target.
  MadeTarget target;
  if (!target.Make(target_dir)) {
    error->Set() << "cannot make directory " << target_dir << ": " << fsbase::LastErrorText();
    target.Undo();
    return false;
  }
  Extraction extraction(source, dir, data_offsets, error);
  if (!extraction.Run(target_dir)) {
    target.Undo();
    return false;
  }
  return true;
}

}  // namespace orvanel::sfx
