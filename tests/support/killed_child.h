// Killing a forked child in the middle of its work, for the tests that show
// what a writer killed at any moment leaves behind. The child tells the
// parent when it is about to start the work and when the work is done; the
// parent kills it some time after the start. Posix only: children are
// forked and killed with SIGKILL.

#ifndef ORVANEL_TESTS_SUPPORT_KILLED_CHILD_H_
#define ORVANEL_TESTS_SUPPORT_KILLED_CHILD_H_

#ifndef _WIN32

#include <chrono>
#include <functional>
#include <string>

namespace orvanel_test {

using Clock = std::chrono::steady_clock;

struct KilledChild {
  bool killed = false;     // the child did not report its work as done
  Clock::duration took{};  // from "starting" to "done" or the kill
};

// In the child: the work the parent times and kills begins now, or is done.
// Each ends the child with status 4 when the parent cannot be told.
void TellStarting(int fd);
void TellDone(int fd);

// Forks a child that runs `child` with the pipe's writing end and must end
// with _exit; kills it `delay` after it tells it is starting (never when
// delay is negative) and waits for it. A child that did not start, or that
// failed on its own, fails the test: "`who` failed".
KilledChild RunAndKill(const std::function<void(int fd)>& child, Clock::duration delay,
                       const std::string& who);

// The span to draw the kills' delays from, for work that took `whole` when
// left alone: somewhat longer, so that some kills land after the work.
std::chrono::microseconds KillWindow(Clock::duration whole);

}  // namespace orvanel_test

#endif  // _WIN32

#endif  // ORVANEL_TESTS_SUPPORT_KILLED_CHILD_H_
