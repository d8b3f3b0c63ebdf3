// The demo's temporary directory goes also when the demo is ended from
// outside: its reader going away (SIGPIPE), an interrupt or a request to
// terminate; and the demo still ends as the signal ends it. Posix signals
// only: a Windows console's Ctrl-C is not sent to a test.

#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace orvanel_test {
namespace {

// A demo whose output is a pipe of one page, smaller than what the demo
// prints, so that it blocks writing before its end and a signal finds it
// at work.
class DemoOnAPipe {
 public:
  explicit DemoOnAPipe(const std::string& temp) {
    int fds[2];
    EXPECT_EQ(0, pipe(fds));
    fcntl(fds[0], F_SETPIPE_SZ, 4096);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      setenv("TMPDIR", temp.c_str(), 1);
      std::string program = BinDir() + "/orvanel";
      execl(program.c_str(), program.c_str(), "demo", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~DemoOnAPipe() { CloseOutput(); }

  std::string FirstLine() {
    std::string line;
    char c;
    while (read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // Waits (up to ten seconds) until the pipe is full: the demo is blocked.
  void WaitUntilBlocked() {
    for (int i = 0; i < 500; ++i) {
      int queued = 0;
      if (ioctl(out_, FIONREAD, &queued) == 0 && queued >= 4096 - 512) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  void CloseOutput() {
    if (out_ >= 0) close(out_);
    out_ = -1;
  }
  void Send(int signal_number) { kill(pid_, signal_number); }
  // The signal that ended the demo, or 0 when it exited.
  int EndedBy() {
    int status = 0;
    waitpid(pid_, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

TEST(DemoSignals, TheTemporaryDirectoryGoesWhenTheDemoIsEndedFromOutside) {
  for (int signal_number : {SIGPIPE, SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    ScratchDir temp;
    DemoOnAPipe demo(temp.path());
    EXPECT_EQ(0u, demo.FirstLine().find("Orvanel demo in " + temp.path() + "/orvanel-demo-"));
    EXPECT_EQ(1u, ListDir(temp.path()).size());
    demo.WaitUntilBlocked();
    if (signal_number == SIGPIPE) {
      demo.CloseOutput();  // the reader goes away, as `orvanel demo | head -1`
    } else {
      demo.Send(signal_number);
    }
    EXPECT_EQ(signal_number, demo.EndedBy());
    EXPECT_EQ(std::vector<std::string>(), ListDir(temp.path()));
  }
}

}  // namespace
}  // namespace orvanel_test

#endif  // _WIN32
