// Settling what an interrupted replacement of a directory's files left:
// the one rule that `orvanel repair`, `orvanel unpack`, `orvanel create
// --force` and the package program all follow (the program links no more
// than this directory's code, so the rule lives here, once).
//
// A replacement writes every new file under a fresh name first
// (".orvanel-new-..."), then writes, flushes and holds its commit mark
// (commit_mark.h) naming every move, and only then renames; each old file
// keeps a second name (".orvanel-old-...") until the last rename; the mark
// goes last. A run that fails part way renames its mark to
// ".orvanel-rollback-..." and puts every old file back. What a killed run
// leaves is settled from its own mark and nothing else:
//   - a commit mark: forward, every staged file to its target, the old
//     files removed;
//   - a rollback mark: back, every old file to its name, the new ones
//     removed;
//   - a mark cut short (its run was killed writing it, before any rename),
//     or no mark: the catalog is whole, and what is left is scratch,
//     removed.
// A staged file is moved only when it is a regular file with one link, of
// the size and CRC-32 the mark gives, owned by the mark's owner; the mark
// is followed only when its owner owns the targets it names (or is the
// superuser), so a mark or a file that another user planted moves
// nothing. When anything a mark names fails those checks, or when marks of
// several runs are there, nothing is settled and each thing is reported;
// when a mark or a staged file is held by a run that is still alive
// (safe_dir.h, InUse), nothing is touched at all. Scratch of another owner
// stays, reported. Every name is reached through the directory's handle,
// never through a link.
//
// On Windows the system gives no owner to compare: the checks there are
// the kind, the links, the size and the CRC-32.

#ifndef ORVANEL_TOOLS_FSBASE_SETTLE_H_
#define ORVANEL_TOOLS_FSBASE_SETTLE_H_

#include <cstddef>

#include "fsbase/safe_dir.h"

namespace orvanel::fsbase {

// True for a name that an interrupted replacement, or another interrupted
// command of ours, leaves: it begins ".orvanel-", and is not the record in
// which a receiver keeps the signature it accepted (".orvanel-accepted-"
// and at least four lower-case hexadecimal digits).
bool IsLeftoverName(const char* name);

// Where settling goes.
enum class SettleWay {
  kNone,     // nothing is left
  kForward,  // a commit mark
  kBack,     // a rollback mark
  kScratch,  // no mark, or one cut short
};

enum class SettleResult {
  kNothing,  // nothing was left
  kSettled,  // settled (or, without acting, would be)
  kBusy,     // a replacement is running: nothing touched
  kRefused,  // the rule does not settle it: nothing touched, all reported
  kFailed,   // a rename or removal failed part way (errno says why)
};

struct SettleOutcome {
  SettleResult result = SettleResult::kNothing;
  SettleWay way = SettleWay::kNone;
  size_t left = 0;  // scratch that stays (another owner's), each reported
};

// Receives one line at a time: what was done ("NAME: renamed to TARGET",
// "NAME: removed"), and, as problems, what stays and why. Names are as they
// are in the directory; the receiver makes them printable.
struct SettleReport {
  void (*done)(void* context, const char* line);
  void (*problem)(void* context, const char* line);
  void* context;
};

// Settles what dir holds by the rule above; when act is false nothing is
// changed or locked, not even for a moment to ask whether a run is alive,
// and the outcome says what settling would do (problems are reported all
// the same).
SettleOutcome SettleInterrupted(const Dir& dir, bool act, const SettleReport& report);

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_SETTLE_H_
