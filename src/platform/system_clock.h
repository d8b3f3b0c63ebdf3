// The local calendar as the system keeps it; each half defines it.

#ifndef ORVANEL_PLATFORM_SYSTEM_CLOCK_H_
#define ORVANEL_PLATFORM_SYSTEM_CLOCK_H_

#include "platform/env.h"

namespace orvanel {

// Today in the local time zone.
CivilDate SystemLocalDate();

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_SYSTEM_CLOCK_H_
