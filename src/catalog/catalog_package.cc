// Packaging a catalog for broadcast: the eight table files are copied into
// the working path, the catalog root's "bin\pkzip.exe" packs them into
// CTLG<sid>.zip and "bin\zip2exe.exe" turns that into the program
// CTLG<sid>.exe, which goes to the catalog root's "Catalog" (beside
// svclut.txt) and to the catalog path. The working path is scratch: emptied
// or made at the start, removed at the end, whatever happened.
//
// The outputs change together or not at all: each is staged beside its
// place under a fresh name of its own as its step runs, forced to the device, and
// only once every step has succeeded renamed into place, the lookup file
// first and the programs last. A failure removes what was staged and leaves
// the outputs of the run before as they were.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "catalog/catalog_state.h"
#include "catalog/lookup_file.h"
#include "catalog/lookup_line.h"
#include "catalog/package_files.h"
#include "catalog/package_paths.h"
#include "catalog/packaging_code.h"
#include "orvanel/CXCatalog.h"
#include "platform/directory.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/system_error.h"

namespace orvanel {

namespace {

const char kCopyMessage[] = "Unable to copy file from: %s to: %s\nNT #%ld\n";
const char kWorkingPathMessage[] = "Unable to create the working path.\nNT #%ld\n";
const char kCurrentDirectoryMessage[] =
    "Unable to set the working path as current directory.\nNT #%ld\n";
const char kArchiverMessage[] = "Unable to start the compress process.";
const char kZip2ExeMessage[] = "Unable to start the zip2exe process.";
const char kOutputCopyMessage[] = "Unable to copy file from: %s to: %s\n";
const char kSharedWorkingPathMessage[] =
    "The working path %s is also the directory %s: it would be emptied and removed.\n";
const char kHoldingWorkingPathMessage[] =
    "The working path %s holds the directory %s: it would be emptied and removed.\n";

// Deeper than any path the systems allow: a bound on the walk to the root.
const size_t kMaxDepth = 4096;

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    text.assign(buffer.data(), static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}

// System error codes are 32-bit values printed with "%ld", as on Windows,
// where long is 32 bits wide.
long AsPrinted(unsigned long code) {
  return static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(code)));
}

// One output of packaging: staged beside its place, then renamed into it.
struct Output {
  std::string target;
  std::string staged;    // target + ".partial" once staged, else empty
  std::string previous;  // a copy of what target held, kept until published
  bool published = false;
};

// The system code of the failed step of this thread's last packaging.
thread_local unsigned long last_packaging_code = 0;

class Packaging {
 public:
  Packaging(CatalogState* state, char* buffer, unsigned int size)
      : state_(state), buffer_(buffer), size_(size) {}

  CXCatalog::Ctlg_Compress_Error_t Run();

 private:
  bool PreparePaths();
  bool LookupFileIsComplete();
  bool WorkingPathIsScratch();
  bool CatalogPathIsUsable();
  bool CopyLookupFile();
  bool PrepareWorkingPath();
  bool CopyTableFiles();
  bool EnterWorkingPath();
  bool RunTools();
  bool CopyProgram();
  bool Publish();
  void Finish();

  // The failure of the copy of output i (0 the lookup file, 1 and 2 the
  // programs), with the message of its step.
  void FailCopy(size_t i, unsigned long code);
  bool Stage(size_t i, const std::string& from);
  void Unpublish();
  void RemoveStaged();

  // `code`: the system code the message carries, 0 for none.
  void Fail(CXCatalog::Ctlg_Compress_Error_t result, const std::string& message,
            unsigned long code = 0);
  // Makes the catalog path current; if it cannot be entered, goes back to
  // where the caller was rather than stay in the working path.
  void SettleCurrentDirectory();

  CatalogState* state_;
  char* buffer_;
  unsigned int size_;
  CXCatalog::Ctlg_Compress_Error_t result_ = CXCatalog::CCE_NO_ERROR;

  std::string caller_directory_;
  std::string db_path_;
  std::string root_;
  std::string working_path_;
  std::string catalog_path_;
  std::string package_name_;  // "CTLG" and the server identifier text
  std::string archive_;
  std::string program_;

  // The lookup file in "Catalog", the program in "Catalog", the program in
  // the catalog path: the order they are staged and published in.
  Output outputs_[3];
  std::string sources_[3];
  bool one_program_ = false;  // the two programs are one file
};

void Packaging::Fail(CXCatalog::Ctlg_Compress_Error_t result, const std::string& message,
                     unsigned long code) {
  result_ = result;
  last_packaging_code = code;
  if (buffer_ == nullptr || size_ == 0) return;
  size_t length = message.size() < size_ - 1 ? message.size() : size_ - 1;
  std::memcpy(buffer_, message.data(), length);
  buffer_[length] = '\0';
}

CXCatalog::Ctlg_Compress_Error_t Packaging::Run() {
  if (buffer_ != nullptr && size_ != 0) std::memset(buffer_, 0, size_);
  last_packaging_code = 0;
  // Everything added so far must be in the lookup file before it is copied.
  state_->lookup->Close();
  (void)Env::Current()->CurrentDirectory(&caller_directory_);
  catalog_path_ = Absolute(state_->catalog_path);

  // Refusals before anything is touched, in the order of the steps they
  // stand for: the working path may be a directory that must not be
  // removed, so only the current directory is settled.
  if (!PreparePaths() || !LookupFileIsComplete() || !WorkingPathIsScratch() ||
      !CatalogPathIsUsable()) {
    SettleCurrentDirectory();
    return result_;
  }
  if (CopyLookupFile() && PrepareWorkingPath() && CopyTableFiles() && EnterWorkingPath() &&
      RunTools() && CopyProgram()) {
    (void)Publish();
  }
  RemoveStaged();
  Finish();
  return result_;
}

bool Packaging::PreparePaths() {
  std::string root;
  if (!CatalogRoot(state_->db_path, &root)) {
    // Without a catalog root there is neither "bin" nor "Catalog": the copy
    // of the lookup file is refused with the paths it would have used.
    std::string from = state_->db_path + "\\" + kLookupFileName;
    std::string to = std::string("\\Catalog\\") + kLookupFileName;
    Fail(CXCatalog::CCE_COPY_FAILED,
         Format(kCopyMessage, ShownPath(from).c_str(), ShownPath(to).c_str(),
                AsPrinted(system_error::kBadPathname)),
         system_error::kBadPathname);
    return false;
  }
  db_path_ = Absolute(state_->db_path);
  root_ = Absolute(root);
  working_path_ = Absolute(state_->working_path);
  package_name_ = std::string(CXCatalog::m_cszCatalogName) + state_->server_id_text;
  archive_ = package_name_ + ".zip";
  program_ = package_name_ + ".exe";
  sources_[0] = db_path_ + "\\" + kLookupFileName;
  outputs_[0].target = root_ + "\\Catalog\\" + kLookupFileName;
  sources_[1] = sources_[2] = working_path_ + "\\" + program_;
  outputs_[1].target = root_ + "\\Catalog\\" + program_;
  outputs_[2].target = catalog_path_ + "\\" + program_;
  // A catalog path that is the output directory gets the one program.
  std::string first, second;
  one_program_ = (Env::Current()->ComparablePath(outputs_[1].target.c_str(), &first).ok() &&
                  Env::Current()->ComparablePath(outputs_[2].target.c_str(), &second).ok() &&
                  first == second) ||
                 SameEntry(root_ + "\\Catalog", catalog_path_);
  return true;
}

// A line added since the lookup file began that did not reach it would be
// missing from the broadcast: its copy is refused as if it had failed.
bool Packaging::LookupFileIsComplete() {
  const LookupFile& lookup = *state_->lookup;
  if (lookup.missing_lines() == 0) return true;
  FailCopy(0, lookup.missing_code());
  return false;
}

// The working path is emptied and removed, and the directory it is in (or
// a new one of its name) receives the archive: a working path that is, or
// holds, a directory packaging needs or fills would lose the catalog, the
// tools or the outputs. Compared by text, so that directories not made yet
// count, and by identity, so that links and other spellings count too.
bool Packaging::WorkingPathIsScratch() {
  std::string work;
  if (!Env::Current()->ComparablePath(working_path_.c_str(), &work).ok()) work = working_path_;
  const std::string kept[] = {db_path_, root_, root_ + "\\bin", root_ + "\\Catalog", catalog_path_};
  for (const std::string& directory : kept) {
    if (directory.empty()) continue;
    std::string text;
    if (!Env::Current()->ComparablePath(directory.c_str(), &text).ok()) text = directory;
    bool same = text == work;
    bool holds = !same && Within(text, work);
    if (!same && !holds) same = SameEntry(working_path_, directory);
    if (!same && !holds) {
      // What holds the directory, as written and as the system resolves it
      // (the parents of a link's target are not the link's, and a link may
      // lead deeper than its text): every ancestor up to the root, which is
      // its own parent.
      std::vector<std::string> parents = Parents(text);
      for (const std::string& parent : parents) holds = holds || SameEntry(working_path_, parent);
      std::string up = directory;
      for (size_t i = 0; i < kMaxDepth && !holds; ++i) {
        const std::string next = up + "\\..";
        bool root = false;
        if (!Env::Current()->SameFile(next.c_str(), up.c_str(), &root).ok() || root) break;
        holds = SameEntry(working_path_, next);
        up = next;
      }
    }
    if (!same && !holds) continue;
    Fail(CXCatalog::CCE_WORKING_PATH_FAILED,
         Format(same ? kSharedWorkingPathMessage : kHoldingWorkingPathMessage,
                ShownPath(working_path_).c_str(), ShownPath(directory).c_str()));
    return false;
  }
  return true;
}

// On posix an empty catalog path would put the second program in the root
// of the whole file system ("\CTLG<sid>.exe"); its copy is refused before
// anything is done. On Windows that names the root of the current drive,
// which a deployment may use.
bool Packaging::CatalogPathIsUsable() {
  if (!catalog_path_.empty() || PathsHaveDrives()) return true;
  FailCopy(2, 0);
  return false;
}

bool Packaging::CopyLookupFile() { return Stage(0, sources_[0]); }

bool Packaging::Stage(size_t i, const std::string& from) {
  Output& output = outputs_[i];
  std::string staged;
  unsigned long code = FreshCopy(from, output.target, "new", &staged);
  if (code != 0) {
    FailCopy(i, code);
    return false;
  }
  output.staged = staged;
  return true;
}

void Packaging::FailCopy(size_t i, unsigned long code) {
  const std::string from = ShownPath(sources_[i]);
  const std::string to = ShownPath(outputs_[i].target);
  if (i == 0) {
    Fail(CXCatalog::CCE_COPY_FAILED,
         Format(kCopyMessage, from.c_str(), to.c_str(), AsPrinted(code)), code);
  } else {
    Fail(CXCatalog::CCE_COPY_FAILED, Format(kOutputCopyMessage, from.c_str(), to.c_str()));
  }
}

bool Packaging::PrepareWorkingPath() {
  const char* path = working_path_.c_str();
  if (PathExists(path) == 1) {
    // Left over from an earlier run: its stray files must not reach the
    // archive, which takes every file there.
    (void)EmptyDirectory(path);
    return true;
  }
  unsigned long code = MakeDirectory(path);
  if (code == 0) return true;
  Fail(CXCatalog::CCE_WORKING_PATH_FAILED, Format(kWorkingPathMessage, AsPrinted(code)), code);
  return false;
}

bool Packaging::CopyTableFiles() {
  const char* const prefixes[] = {
      CXCatalog::m_cszCatalogCategoryDBName, CXCatalog::m_cszCatalogServiceDBName,
      CXCatalog::m_cszCatalogBroadcasterDBName, CXCatalog::m_cszCatalogDataPathDBName};
  const char* const extensions[] = {".dbf", ".cdx"};
  for (const char* prefix : prefixes) {
    for (const char* extension : extensions) {
      std::string name = prefix + state_->server_id_text + extension;
      std::string from = db_path_ + "\\" + name;
      std::string to = working_path_ + "\\" + name;
      // The working path was emptied a moment ago: a name there now was
      // planted, and is not written through.
      unsigned long code = Env::Current()->CopyToNewFile(from.c_str(), to.c_str()).code();
      if (code != 0) {
        Fail(CXCatalog::CCE_COPY_FAILED,
             Format(kCopyMessage, ShownPath(from).c_str(), ShownPath(to).c_str(), AsPrinted(code)),
             code);
        return false;
      }
    }
  }
  return true;
}

bool Packaging::EnterWorkingPath() {
  // The tools work in their current directory, which they inherit.
  unsigned long code = Env::Current()->ChangeCurrentDirectory(working_path_.c_str()).code();
  if (code == 0) return true;
  Fail(CXCatalog::CCE_WORKING_PATH_FAILED, Format(kCurrentDirectoryMessage, AsPrinted(code)), code);
  return false;
}

bool Packaging::RunTools() {
  // Their exit statuses say nothing we rely on: a tool that failed shows
  // up as a program missing when it is copied.
  std::string bin = root_ + "\\bin\\";
  if (!Env::Current()->RunProgram(bin + "pkzip.exe", {"-u", archive_, "*.*"}, nullptr).ok()) {
    Fail(CXCatalog::CCE_PROCESS_NOT_STARTED, kArchiverMessage);
    return false;
  }
  if (!Env::Current()->RunProgram(bin + "zip2exe.exe", {package_name_}, nullptr).ok()) {
    Fail(CXCatalog::CCE_PROCESS_NOT_STARTED, kZip2ExeMessage);
    return false;
  }
  return true;
}

bool Packaging::CopyProgram() {
  return Stage(1, sources_[1]) && (one_program_ || Stage(2, sources_[2]));
}

// Every step has succeeded: the staged outputs take their places, the
// lookup file first. Should one rename fail (a reader on Windows may hold
// the old program open), those already renamed are put back from copies of
// what they replaced, so that the outputs stay in step.
bool Packaging::Publish() {
  const size_t count = one_program_ ? 2 : 3;
  for (size_t i = 0; i + 1 < count; ++i) {
    Output& output = outputs_[i];
    if (!Exists(output.target)) continue;
    std::string previous;
    unsigned long code = FreshCopy(output.target, output.target, "old", &previous);
    if (code != 0) {
      FailCopy(i, code);
      Unpublish();  // the copies kept of the outputs before this one
      return false;
    }
    output.previous = previous;
  }
  for (size_t i = 0; i < count; ++i) {
    Output& output = outputs_[i];
    unsigned long code =
        Env::Current()->RenameFile(output.staged.c_str(), output.target.c_str()).code();
    if (code != 0) {
      FailCopy(i, code);
      Unpublish();
      return false;
    }
    output.staged.clear();
    output.published = true;
  }
  for (Output& output : outputs_) {
    if (!output.previous.empty()) (void)Env::Current()->RemoveFile(output.previous.c_str());
    output.previous.clear();
  }
  // The renames themselves must survive a power loss too.
  const std::string directories[] = {root_ + "\\Catalog", catalog_path_};
  for (size_t i = 0; i < std::size(directories); ++i) {
    unsigned long code = Env::Current()->SyncDirectory(directories[i].c_str()).code();
    if (code != 0) {
      FailCopy(i == 0 ? 0 : 2, code);
      return false;
    }
  }
  return true;
}

void Packaging::Unpublish() {
  for (Output& output : outputs_) {
    if (output.published) {
      if (!output.previous.empty()) {
        (void)Env::Current()->RenameFile(output.previous.c_str(), output.target.c_str());
      } else {
        (void)Env::Current()->RemoveFile(output.target.c_str());  // there was none before
      }
      output.published = false;
    }
    if (!output.previous.empty()) (void)Env::Current()->RemoveFile(output.previous.c_str());
    output.previous.clear();
  }
}

void Packaging::RemoveStaged() {
  for (Output& output : outputs_) {
    if (!output.staged.empty()) (void)Env::Current()->RemoveFile(output.staged.c_str());
    output.staged.clear();
  }
}

void Packaging::SettleCurrentDirectory() {
  if (Env::Current()->ChangeCurrentDirectory(catalog_path_.c_str()).ok()) return;
  if (!caller_directory_.empty())
    (void)Env::Current()->ChangeCurrentDirectory(caller_directory_.c_str());
}

void Packaging::Finish() {
  // The working path cannot be removed while it is the current directory.
  SettleCurrentDirectory();
  (void)DeleteDirectory(working_path_.c_str());
}

}  // namespace

unsigned long LastPackagingCode() { return last_packaging_code; }

}  // namespace orvanel

CXCatalog::Ctlg_Compress_Error_t CXCatalog::CompressCatalog(char* buffer, unsigned int size) {
  orvanel::Packaging packaging(m_pState, buffer, size);
  return packaging.Run();
}
