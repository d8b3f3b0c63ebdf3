// Packaging a catalog for broadcast: the eight table files are copied into
// the working path, the catalog root's "bin\pkzip.exe" packs them into
// CTLG<sid>.zip and "bin\zip2exe.exe" turns that into the program
// CTLG<sid>.exe, which is copied to the catalog root's "Catalog" (beside
// svclut.txt) and to the catalog path. The working path is scratch: emptied
// or made at the start, removed at the end, whatever happened.

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/catalog_state.h"
#include "catalog/package_files.h"
#include "orvanel/CXCatalog.h"
#include "platform/directory.h"
#include "platform/filesystem.h"
#include "platform/process.h"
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

const char kLookupFileName[] = "svclut.txt";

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

// The database path up to, not including, its last "\" or "/". A path
// without either has none.
bool CatalogRoot(const std::string& db_path, std::string* root) {
  std::string::size_type separator = db_path.find_last_of("\\/");
  if (separator == std::string::npos) return false;
  *root = db_path.substr(0, separator);
  return true;
}

// The current directory changes during packaging, so relative paths are
// fixed against the directory current at the call. An empty path stays
// empty, as the caller gave it.
std::string Absolute(const std::string& path) {
  if (path.empty()) return path;
  std::string absolute;
  if (AbsolutePath(path.c_str(), &absolute) != 0) return path;
  return absolute;
}

// Copies so that `to` never holds a torn file, even if the process dies in
// the middle: the copy is written beside it under a temporary name and then
// renamed over it in one step. A reader sees the old file or the new one.
unsigned long CopyIntoPlace(const std::string& from, const std::string& to) {
  std::string temporary = to + ".partial";
  unsigned long code = CopyWholeFile(from.c_str(), temporary.c_str());
  if (code == 0) code = RenameFile(temporary.c_str(), to.c_str());
  if (code != 0) (void)RemoveFile(temporary.c_str());
  return code;
}

class Packaging {
 public:
  Packaging(CatalogState* state, char* buffer, unsigned int size)
      : state_(state), buffer_(buffer), size_(size) {}

  CXCatalog::Ctlg_Compress_Error_t Run();

 private:
  bool PreparePaths();
  bool WorkingPathIsScratch();
  bool CopyLookupFile();
  bool PrepareWorkingPath();
  bool CopyTableFiles();
  bool EnterWorkingPath();
  bool RunTools();
  bool CopyProgram();
  void Finish();

  void Fail(CXCatalog::Ctlg_Compress_Error_t result, const std::string& message);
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
};

void Packaging::Fail(CXCatalog::Ctlg_Compress_Error_t result, const std::string& message) {
  result_ = result;
  if (buffer_ == nullptr || size_ == 0) return;
  size_t length = message.size() < size_ - 1 ? message.size() : size_ - 1;
  std::memcpy(buffer_, message.data(), length);
  buffer_[length] = '\0';
}

CXCatalog::Ctlg_Compress_Error_t Packaging::Run() {
  if (buffer_ != nullptr && size_ != 0) std::memset(buffer_, 0, size_);
  // Everything added so far must be in the lookup file before it is copied.
  state_->lookup->Close();
  (void)CurrentDirectory(&caller_directory_);
  catalog_path_ = Absolute(state_->catalog_path);

  if (!PreparePaths() || !WorkingPathIsScratch()) {
    // Nothing was touched: the working path may be a directory that must
    // not be removed, so only the current directory is settled.
    SettleCurrentDirectory();
    return result_;
  }
  if (CopyLookupFile() && PrepareWorkingPath() && CopyTableFiles() && EnterWorkingPath() &&
      RunTools()) {
    (void)CopyProgram();
  }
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
         Format(kCopyMessage, from.c_str(), to.c_str(), AsPrinted(system_error::kBadPathname)));
    return false;
  }
  db_path_ = Absolute(state_->db_path);
  root_ = Absolute(root);
  working_path_ = Absolute(state_->working_path);
  package_name_ = std::string(CXCatalog::m_cszCatalogName) + state_->server_id_text;
  archive_ = package_name_ + ".zip";
  program_ = package_name_ + ".exe";
  return true;
}

// The working path is emptied and removed; a caller who names the
// database path, the output directory or the catalog path as the working
// path would lose the catalog or the outputs. Refused before anything is
// touched.
bool Packaging::WorkingPathIsScratch() {
  const std::string kept[] = {db_path_, root_ + "\\Catalog", catalog_path_};
  for (const std::string& directory : kept) {
    bool same = false;
    if (directory.empty() || SameFile(working_path_.c_str(), directory.c_str(), &same) != 0 ||
        !same) {
      continue;
    }
    Fail(CXCatalog::CCE_WORKING_PATH_FAILED,
         Format(kSharedWorkingPathMessage, working_path_.c_str(), directory.c_str()));
    return false;
  }
  return true;
}

bool Packaging::CopyLookupFile() {
  std::string from = db_path_ + "\\" + kLookupFileName;
  std::string to = root_ + "\\Catalog\\" + kLookupFileName;
  unsigned long code = CopyIntoPlace(from, to);
  if (code == 0) return true;
  Fail(CXCatalog::CCE_COPY_FAILED, Format(kCopyMessage, from.c_str(), to.c_str(), AsPrinted(code)));
  return false;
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
  Fail(CXCatalog::CCE_WORKING_PATH_FAILED, Format(kWorkingPathMessage, AsPrinted(code)));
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
      unsigned long code = CopyWholeFile(from.c_str(), to.c_str());
      if (code != 0) {
        Fail(CXCatalog::CCE_COPY_FAILED,
             Format(kCopyMessage, from.c_str(), to.c_str(), AsPrinted(code)));
        return false;
      }
    }
  }
  return true;
}

bool Packaging::EnterWorkingPath() {
  // The tools work in their current directory, which they inherit.
  unsigned long code = ChangeCurrentDirectory(working_path_.c_str());
  if (code == 0) return true;
  Fail(CXCatalog::CCE_WORKING_PATH_FAILED, Format(kCurrentDirectoryMessage, AsPrinted(code)));
  return false;
}

bool Packaging::RunTools() {
  // Their exit statuses say nothing we rely on: a tool that failed shows
  // up as a program missing when it is copied.
  std::string bin = root_ + "\\bin\\";
  if (RunProgram(bin + "pkzip.exe", {"-u", archive_, "*.*"}, nullptr) != 0) {
    Fail(CXCatalog::CCE_PROCESS_NOT_STARTED, kArchiverMessage);
    return false;
  }
  if (RunProgram(bin + "zip2exe.exe", {package_name_}, nullptr) != 0) {
    Fail(CXCatalog::CCE_PROCESS_NOT_STARTED, kZip2ExeMessage);
    return false;
  }
  return true;
}

bool Packaging::CopyProgram() {
  std::string from = working_path_ + "\\" + program_;
  const std::string destinations[] = {root_ + "\\Catalog\\" + program_,
                                      catalog_path_ + "\\" + program_};
  for (const std::string& to : destinations) {
    if (CopyIntoPlace(from, to) != 0) {
      Fail(CXCatalog::CCE_COPY_FAILED, Format(kOutputCopyMessage, from.c_str(), to.c_str()));
      return false;
    }
  }
  return true;
}

void Packaging::SettleCurrentDirectory() {
  if (ChangeCurrentDirectory(catalog_path_.c_str()) == 0) return;
  if (!caller_directory_.empty()) (void)ChangeCurrentDirectory(caller_directory_.c_str());
}

void Packaging::Finish() {
  // The working path cannot be removed while it is the current directory.
  SettleCurrentDirectory();
  (void)DeleteDirectory(working_path_.c_str());
}

}  // namespace

}  // namespace orvanel

CXCatalog::Ctlg_Compress_Error_t CXCatalog::CompressCatalog(char* buffer, unsigned int size) {
  orvanel::Packaging packaging(m_pState, buffer, size);
  return packaging.Run();
}
