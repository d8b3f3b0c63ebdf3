/*
 * Reads the local calendar date and a monotonic millisecond count, and sleeps, straight from the
 * system's clocks.
 */
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "platform/system_clock.h"

namespace orvanel {

CivilDate SystemLocalDate() {
  time_t now = ::time(nullptr);
  struct tm tm = {};
  ::localtime_r(&now, &tm);
  return CivilDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

uint64_t SystemMonotonicMilliseconds() {
  struct timespec ts = {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void SystemSleepMilliseconds(unsigned milliseconds) {
  struct timespec ts = {static_cast<time_t>(milliseconds / 1000u),
                        static_cast<long>(milliseconds % 1000u) * 1000000L};
  // nanosleep writes the time left back into ts, so a sleep of 1500 ms interrupted after 600 goes
  // on for the remaining 900.
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace orvanel
