// The local calendar and the steady clock as the system keeps them; each
// half defines them.

#ifndef ORVANEL_PLATFORM_SYSTEM_CLOCK_H_
#define ORVANEL_PLATFORM_SYSTEM_CLOCK_H_

#include "platform/env.h"

namespace orvanel {

// Today in the local time zone.
CivilDate SystemLocalDate();

// A clock that only moves forward, in milliseconds, and a pause.
uint64_t SystemMonotonicMilliseconds();
void SystemSleepMilliseconds(unsigned milliseconds);

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_SYSTEM_CLOCK_H_
