// The system error codes that the library reports on every platform (the
// Windows codes: the win32 half passes on what the system says, the posix
// half maps errno to the code Windows gives for the same failure, and the
// code above the seam names its own failures with them), under the
// library's own name for the maintenance tier's list of them
// (include/orvanel/system_codes.h).

#ifndef ORVANEL_PLATFORM_SYSTEM_ERROR_H_
#define ORVANEL_PLATFORM_SYSTEM_ERROR_H_

#include "orvanel/system_codes.h"

namespace orvanel {

namespace system_error = ::orvanel_maintenance::system_code;

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_SYSTEM_ERROR_H_
