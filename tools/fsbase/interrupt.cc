/*
 * Keeps one signal number in a flag that a handler may set, zero meaning no request.
 */
#include "fsbase/interrupt.h"

#include <csignal>

namespace orvanel::fsbase {

namespace {

volatile std::sig_atomic_t g_requested = 0;

}  // namespace

void RequestEnd(int signal_number) {
  if (g_requested == 0) g_requested = signal_number;
}

int EndRequested() { return g_requested; }

}  // namespace orvanel::fsbase
