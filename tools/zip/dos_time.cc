/*
 * Converts between Unix seconds and packed local DOS fields, clamping on the way in and refusing
 * impossible fields on the way back.
 */
#include "zip/dos_time.h"

#include <ctime>

#include "fsbase/local_time.h"

namespace orvanel::zip {

namespace {

constexpr DosTime kEarliest = {0, (0 << 9) | (1 << 5) | 1};  // 1980-01-01
constexpr DosTime kLatest = {(23 << 11) | (59 << 5) | 29,
                             (127 << 9) | (12 << 5) | 31};  // 2107-12-31

}  // namespace

DosTime ToDosTime(int64_t unix_seconds) {
  std::tm tm{};
  if (!fsbase::LocalTime(static_cast<std::time_t>(unix_seconds), &tm)) {
    // Without a converted year to test, the sign of the input picks the end of the range.
    return unix_seconds < 0 ? kEarliest : kLatest;
  }
  const int year = tm.tm_year + 1900;
  if (year < 1980) return kEarliest;
  if (year > 2107) return kLatest;
  DosTime t;
  t.time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  // 2024-03-15 packs as (44 << 9) | (3 << 5) | 15 = 0x586F.
  t.date = static_cast<uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  return t;
}

int64_t FromDosTime(DosTime t) {
  std::tm tm{};
  tm.tm_year = (t.date >> 9) + 80;
  tm.tm_mon = ((t.date >> 5) & 0x0F) - 1;
  tm.tm_mday = t.date & 0x1F;
  tm.tm_hour = t.time >> 11;
  tm.tm_min = (t.time >> 5) & 0x3F;
  tm.tm_sec = (t.time & 0x1F) * 2;
  // An all-zero date gives month -1 and stops here; mktime would normalise it into another date.
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 ||
      tm.tm_sec > 59) {
    return -1;
  }
  tm.tm_isdst = -1;
  const std::time_t r = std::mktime(&tm);
  return r == static_cast<std::time_t>(-1) ? -1 : static_cast<int64_t>(r);
}

}  // namespace orvanel::zip
