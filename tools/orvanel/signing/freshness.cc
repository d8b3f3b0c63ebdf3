/*
 * Keeps a catalog signed earlier from replacing a later one of the same server. CheckFresh
 * compares the signature's timestamp with the one in the record beside the installed catalog;
 * RecordAccepted replaces that record with the comment of the package taken. The record is all
 * they share, so CheckFresh must run before RecordAccepted for the same package.
 */
#include "signing/freshness.h"

#include <system_error>

#include "base/failure.h"
#include "base/paths.h"
#include "signing/key_files.h"
#include "signing/key_format.h"

namespace orvanel_cli {

namespace {

// The record's line: the trusted comment, without its line end.
std::string RecordedComment(const std::string& text) {
  const size_t end = text.find_first_of("\r\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

std::string AcceptedRecordName(const std::string& sid) { return ".orvanel-accepted-" + sid; }

void CheckFresh(const fs::path& dir, const std::string& sid, const std::string& package,
                const Verified& verified, bool allow_older) {
  const std::string refused = package + " is refused: ";
  // A signature without a server field passes here. For sid "0012" the field must read "0x0012",
  // the form SignPackage writes.
  if (!verified.server.empty() && verified.server != "0x" + sid) {
    Failed(refused + "its signature is for server " + verified.server +
           ", but it holds the catalog of server 0x" + sid);
  }
  const fs::path record = dir / AcceptedRecordName(sid);
  std::error_code error;
  if (!fs::exists(fs::symlink_status(record, error))) return;
  const std::string comment =
      RecordedComment(ReadSmallFile(record, SmallFile::kRecord, kMaxTrustedCommentSize + 2));
  // A record without a readable time is refused before allow_older is looked at, so that option
  // does not get past it.
  const long long installed = TimestampOf(comment);
  if (installed < 0) {
    Failed(refused + PathText(record) +
           " says no time for the catalog installed there; remove it to take any package again");
  }
  if (allow_older) return;
  if (verified.timestamp < 0) {
    Failed(refused + "its signature says no time, and the catalog of server 0x" + sid +
           " installed in " + PathText(dir) + " was signed at " + TimeText(installed) +
           "; --allow-older takes it");
  }
  // Strictly earlier: a package with the same timestamp as the installed one can be installed
  // again.
  if (verified.timestamp < installed) {
    Failed(refused + "it was signed at " + verified.signed_at +
           ", before the catalog of server 0x" + sid + " installed in " + PathText(dir) +
           ", signed at " + TimeText(installed) + " (" + AcceptedRecordName(sid) +
           "); --allow-older takes it");
  }
}

void RecordAccepted(const fs::path& dir, const std::string& sid, const Verified& verified) {
  const fs::path record = dir / AcceptedRecordName(sid);
  const fs::path staged = dir / (AcceptedRecordName(sid) + ".partial");
  std::error_code error;
  // WriteNewFile needs a free name, so a staged file left by an interrupted run must go first.
  fs::remove(staged, error);  // a link itself, never what it points to
  WriteNewFile(staged, verified.trusted_comment + "\n", false);
  try {
    RenameOver(staged, record);
  } catch (...) {
    fs::remove(staged, error);
    throw;
  }
}

}  // namespace orvanel_cli
