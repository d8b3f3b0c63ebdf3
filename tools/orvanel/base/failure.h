// How a command gives up: it throws a Failure carrying the exit status and
// the message, and main prints the message on stderr and exits with the
// status. Commands therefore read straight through, and nothing can print
// a partial result and still report success.

#ifndef ORVANEL_TOOLS_ORVANEL_BASE_FAILURE_H_
#define ORVANEL_TOOLS_ORVANEL_BASE_FAILURE_H_

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orvanel_cli {

// Exit statuses, as Unix commands use them.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;    // the work could not be done
constexpr int kExitBadInput = 2;  // the command line or the input is wrong

class Failure : public std::runtime_error {
 public:
  Failure(int status, const std::string& message, bool usage, std::vector<std::string> items = {})
      : std::runtime_error(message), status_(status), usage_(usage), items_(std::move(items)) {}

  int status() const { return status_; }
  // True when the command line itself was wrong: main then points the user
  // at the command's --help.
  bool usage() const { return usage_; }
  // A list under the message, one item a line. The message itself is one
  // line: a line end in it (from a file's name) is shown as an escape, so
  // that no name can forge a line of its own.
  const std::vector<std::string>& items() const { return items_; }

 private:
  int status_;
  bool usage_;
  std::vector<std::string> items_;
};

// The command line is wrong (exit 2, with a pointer to --help).
[[noreturn]] inline void UsageError(const std::string& message) {
  throw Failure(kExitBadInput, message, true);
}
// The input (a JSON description, an argument's value) is wrong (exit 2).
[[noreturn]] inline void BadInput(const std::string& message) {
  throw Failure(kExitBadInput, message, false);
}
// The work failed (exit 1).
[[noreturn]] inline void Failed(const std::string& message) {
  throw Failure(kExitFailed, message, false);
}
// The same, with the list of what made it fail under the message.
[[noreturn]] inline void FailedWithList(const std::string& message,
                                        std::vector<std::string> items) {
  throw Failure(kExitFailed, message, false, std::move(items));
}

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_BASE_FAILURE_H_
