#include <windows.h>

#include <csignal>

#include "fsbase/interrupt.h"

namespace orvanel::fsbase {

namespace {

// The console's events arrive on a thread of their own: the request is
// recorded and the thread waits, so that the program ends when its main
// thread has undone its work, not when the event's handler returns.
BOOL WINAPI RecordEvent(DWORD event) {
  RequestEnd(event == CTRL_BREAK_EVENT ? SIGBREAK : SIGINT);
  Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void RecordEndRequests() { SetConsoleCtrlHandler(RecordEvent, TRUE); }

void EndAsRequested() {
  if (EndRequested() == 0) return;
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

void StopForTest(const char*) {}

}  // namespace orvanel::fsbase
