/*
 * Has SIGINT, SIGTERM and SIGHUP noted by a handler that only stores the number, so running work
 * can finish or undo its steps before EndAsRequested dies by that same signal.
 */
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "fsbase/interrupt.h"

namespace orvanel::fsbase {

namespace {

void RecordSignal(int signal_number) { RequestEnd(signal_number); }

}  // namespace

void RecordEndRequests() {
  struct sigaction action = {};
  action.sa_handler = RecordSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

void EndAsRequested() {
  const int signal_number = EndRequested();
  if (signal_number == 0) return;
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  // Were the signal still blocked, raise would leave it pending and the process would not die by
  // it.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  // Reached only if raise returns; SIGTERM (15) then gives 143, as shells report it.
  _exit(128 + signal_number);
}

void StopForTest(const char* point) {
  const char* wanted = std::getenv("ORVANEL_TEST_STOP");
  if (wanted != nullptr && std::strcmp(wanted, point) == 0) raise(SIGSTOP);
}

}  // namespace orvanel::fsbase
