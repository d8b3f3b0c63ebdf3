/*
 * Runs work in a forked child and kills it part way, the two sides joined by a pipe. The child
 * sends one byte when the work starts and another when it ends; the parent sleeps and sends
 * SIGKILL only after the first. What counts as killed rests on the second byte, not on the signal.
 */
#include "support/killed_child.h"

#ifndef _WIN32

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace orvanel_test {

namespace {

const char kStarting = 's';
const char kDone = 'd';

void Tell(int fd, char mark) {
  if (write(fd, &mark, 1) != 1) _exit(4);
}

bool Heard(int fd, char mark) {
  char got = 0;
  return read(fd, &got, 1) == 1 && got == mark;
}

}  // namespace

void TellStarting(int fd) { Tell(fd, kStarting); }
void TellDone(int fd) { Tell(fd, kDone); }

KilledChild RunAndKill(const std::function<void(int fd)>& child, Clock::duration delay,
                       const std::string& who) {
  KilledChild out;
  int fds[2];
  if (pipe(fds) != 0) return out;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    child(fds[1]);
    _exit(0);
  }
  // The child must hold the only writing end, or a read after its death would wait instead of
  // seeing the end.
  close(fds[1]);
  const bool started = Heard(fds[0], kStarting);
  const Clock::time_point start = Clock::now();
  if (started && delay >= Clock::duration::zero()) {
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const bool done = Heard(fds[0], kDone);
  out.took = Clock::now() - start;
  close(fds[0]);
  EXPECT_TRUE(started);
  EXPECT_TRUE(done || WIFSIGNALED(status)) << who << " failed: " << status;
  out.killed = !done;
  return out;
}

std::chrono::microseconds KillWindow(Clock::duration whole) {
  // Work of 1000 microseconds gives 1250 + 200 = 1450.
  return std::chrono::duration_cast<std::chrono::microseconds>(whole) * 5 / 4 +
         std::chrono::microseconds(200);
}

}  // namespace orvanel_test

#endif  // _WIN32
