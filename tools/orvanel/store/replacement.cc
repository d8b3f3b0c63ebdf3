/*
 * Finds what an interrupted replacement left in a catalog directory, describes it, and settles it
 * on request. FindLeftovers and SettleLeftovers run the same fsbase routine, the first with its
 * act flag false and the second with it true, so the forecast and the repair follow one rule. That
 * routine reports through callbacks that gather lines in a Said, and those lines become the
 * returned result or the text of a Failure. A directory that cannot be opened gives the finder an
 * empty result but makes the settler fail.
 */
#include "store/replacement.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/failure.h"
#include "base/paths.h"
#include "base/printable.h"
#include "fsbase/safe_dir.h"
#include "fsbase/settle.h"

namespace orvanel_cli {

namespace {

using orvanel::fsbase::SettleOutcome;
using orvanel::fsbase::SettleResult;
using orvanel::fsbase::SettleWay;

// The context behind the settling routine's callbacks: each casts the pointer back to Said, so
// whatever is passed along with them must be a Said that outlives the call.
struct Said {
  std::vector<std::string> done, problems;
  static void Done(void* context, const char* line) {
    static_cast<Said*>(context)->done.push_back(PrintableText(line));
  }
  static void Problem(void* context, const char* line) {
    static_cast<Said*>(context)->problems.push_back(PrintableText(line));
  }
};

// Here the context must be a vector of strings; any other pointer would be cast just the same.
void Collect(void* context, const char* name) {
  if (orvanel::fsbase::IsLeftoverName(name)) {
    static_cast<std::vector<std::string>*>(context)->push_back(name);
  }
}

void OpenDir(const fs::path& dir, orvanel::fsbase::Dir* handle) {
  if (!handle->OpenNamed(PathText(dir).c_str())) {
    Failed("cannot open " + PrintableText(PathText(dir)) + ": " +
           std::error_code(errno, std::generic_category()).message());
  }
}

SettleOutcome Settle(const fs::path& dir, bool act, Said* said) {
  orvanel::fsbase::Dir handle;
  OpenDir(dir, &handle);
  const orvanel::fsbase::SettleReport report{&Said::Done, &Said::Problem, said};
  return orvanel::fsbase::SettleInterrupted(handle, act, report);
}

std::string Joined(const std::vector<std::string>& lines, const std::string& between) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : between) + line;
  return text;
}

}  // namespace

// Cuts at the first tilde, so "a~b~c" gives "b~c": a target name may hold tildes itself.
std::string TargetOf(const std::string& name) {
  const size_t tilde = name.find('~');
  return tilde == std::string::npos ? "" : name.substr(tilde + 1);
}

Leftovers FindLeftovers(const fs::path& dir) {
  Leftovers found;
  orvanel::fsbase::Dir handle;
  if (!handle.OpenNamed(PathText(dir).c_str())) return found;
  handle.List(&Collect, &found.names);
  std::sort(found.names.begin(), found.names.end());
  // Without a leftover name the settling routine is not run, and every flag keeps its false
  // default.
  if (found.names.empty()) return found;
  Said said;
  const orvanel::fsbase::SettleReport report{&Said::Done, &Said::Problem, &said};
  const SettleOutcome outcome = orvanel::fsbase::SettleInterrupted(handle, false, report);
  found.committing = outcome.way == SettleWay::kForward;
  found.rolling_back = outcome.way == SettleWay::kBack;
  found.settles = outcome.result == SettleResult::kSettled;
  found.problems = said.problems;
  return found;
}

std::string LeftoverWords(const Leftovers& found) {
  const std::string what = "left by an interrupted replacement of the catalog's files; ";
  // Tested before the direction, because the flags are set independently: a run can have a
  // direction and still not be settled, and must not be promised a repair.
  if (!found.settles) {
    return what + "'orvanel repair' does not settle it: " + Joined(found.problems, "; ");
  }
  if (found.committing) {
    return what +
           "some files may be new and others old; 'orvanel repair' finishes it "
           "(every new file to its name)";
  }
  if (found.rolling_back) {
    return what +
           "some files may be new and others old; 'orvanel repair' undoes it "
           "(every old file to its name)";
  }
  return what + "the catalog's files are whole; 'orvanel repair' removes it";
}

std::vector<std::string> SettleLeftovers(const fs::path& dir, const std::string& command,
                                         bool strict, std::vector<std::string>* left) {
  Said said;
  const SettleOutcome outcome = Settle(dir, true, &said);
  const std::string where = PrintableText(PathText(dir));
  switch (outcome.result) {
    case SettleResult::kNothing:
      return {};
    case SettleResult::kSettled:
      // Settled can still leave files behind. A lenient caller gets them through *left, while a
      // strict one gets a Failure that lists the finished work first, since that work is not
      // undone.
      if (outcome.left > 0 && !strict && left != nullptr) *left = said.problems;
      if (outcome.left > 0 && strict) {
        Failed(where + ": " + Joined(said.done, "; ") + (said.done.empty() ? "" : "; ") +
               Joined(said.problems, "; "));
      }
      return said.done;
    case SettleResult::kBusy:
      // Failed does not return, so this case needs no break.
      Failed(where + ": " + Joined(said.problems, "; "));
    case SettleResult::kRefused:
      Failed(where + ": an interrupted replacement is not settled: " + Joined(said.problems, "; ") +
             "; nothing was changed by " + command);
    case SettleResult::kFailed:
      break;
  }
  Failed(where + ": " + Joined(said.done, "; ") + (said.done.empty() ? "" : "; ") +
         Joined(said.problems, "; "));
}

}  // namespace orvanel_cli
