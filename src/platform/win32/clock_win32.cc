/*
 * Reads the local date and the milliseconds since the system started, and pauses the calling
 * thread.
 */
#include <time.h>
#include <windows.h>

#include <cstdint>

#include "platform/system_clock.h"

namespace orvanel {

CivilDate SystemLocalDate() {
  time_t now = ::time(nullptr);
  struct tm tm = {};
  ::localtime_s(&tm, &now);
  // A tm_year of 124 and a tm_mon of 0 give 2024 and 1.
  return CivilDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

uint64_t SystemMonotonicMilliseconds() { return ::GetTickCount64(); }

void SystemSleepMilliseconds(unsigned milliseconds) { ::Sleep(milliseconds); }

}  // namespace orvanel
