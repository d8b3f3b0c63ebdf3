// The DOS date and time that ZIP headers carry: local time, two-second
// resolution, years 1980 to 2107.

#ifndef ORVANEL_TOOLS_ZIP_DOS_TIME_H_
#define ORVANEL_TOOLS_ZIP_DOS_TIME_H_

#include <cstdint>

namespace orvanel::zip {

struct DosTime {
  uint16_t time = 0;
  uint16_t date = 0;
};

// Seconds since 1970 (UTC) to local DOS time, rounded down to an even
// second. Moments outside the DOS range are clamped to its ends.
DosTime ToDosTime(int64_t unix_seconds);

// Local DOS time back to seconds since 1970; -1 when the fields do not form a
// date.
int64_t FromDosTime(DosTime t);

}  // namespace orvanel::zip

#endif  // ORVANEL_TOOLS_ZIP_DOS_TIME_H_
