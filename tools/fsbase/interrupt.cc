#include "fsbase/interrupt.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace orvanel::fsbase {

namespace {

volatile std::sig_atomic_t g_requested = 0;

#ifdef _WIN32

// The console's events arrive on a thread of their own: the request is
// recorded and the thread waits, so that the program ends when its main
// thread has undone its work, not when the event's handler returns.
BOOL WINAPI RecordEvent(DWORD event) {
  RequestEnd(event == CTRL_BREAK_EVENT ? SIGBREAK : SIGINT);
  Sleep(INFINITE);
  return TRUE;
}

#else

void RecordSignal(int signal_number) { RequestEnd(signal_number); }

#endif

}  // namespace

void RequestEnd(int signal_number) {
  if (g_requested == 0) g_requested = signal_number;
}

int EndRequested() { return g_requested; }

void RecordEndRequests() {
#ifdef _WIN32
  SetConsoleCtrlHandler(RecordEvent, TRUE);
#else
  struct sigaction action = {};
  action.sa_handler = RecordSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
#endif
}

void EndAsRequested() {
  const int signal_number = g_requested;
  if (signal_number == 0) return;
#ifdef _WIN32
  ExitProcess(STATUS_CONTROL_C_EXIT);
#else
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
#endif
}

void StopForTest(const char* point) {
#ifndef _WIN32
  const char* wanted = std::getenv("ORVANEL_TEST_STOP");
  if (wanted != nullptr && std::strcmp(wanted, point) == 0) raise(SIGSTOP);
#else
  (void)point;
#endif
}

}  // namespace orvanel::fsbase
