// A moment in the calendar, as the system's time zone has it (archive
// entries keep their dates in local time) or in universal time (the times a
// signature names are shown in it).

#ifndef ORVANEL_TOOLS_FSBASE_LOCAL_TIME_H_
#define ORVANEL_TOOLS_FSBASE_LOCAL_TIME_H_

#include <ctime>

namespace orvanel::fsbase {

// The local time of t into *out, as the system's time zone has it; false
// when the system cannot say (a moment outside what it can represent).
// Safe from any thread.
bool LocalTime(std::time_t t, std::tm* out);

// The same in universal time (UTC).
bool UniversalTime(std::time_t t, std::tm* out);

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_LOCAL_TIME_H_
