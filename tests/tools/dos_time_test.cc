/*
 * Checks the conversion between time_t seconds and the packed DOS date and time in both
 * directions; Local() builds the moments from local calendar fields, so the expected bits do not
 * depend on the machine's time zone.
 */
#include "zip/dos_time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using orvanel::zip::DosTime;
using orvanel::zip::FromDosTime;
using orvanel::zip::ToDosTime;

int64_t Local(int year, int month, int day, int hour, int min, int sec) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = min;
  tm.tm_sec = sec;
  // A negative value lets mktime work out summer time for the date; 0 would shift the July moment
  // by an hour in zones that have it.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

TEST(DosTimeTest, FieldsAreLocalTimeInTwoSecondSteps) {
  const DosTime t = ToDosTime(Local(2025, 7, 14, 13, 45, 31));
  EXPECT_EQ(t.date, ((2025 - 1980) << 9) | (7 << 5) | 14);
  EXPECT_EQ(t.time, (13 << 11) | (45 << 5) | 15);  // 31 s rounds down to 30
}

TEST(DosTimeTest, RoundTripsEvenSeconds) {
  // Only even seconds survive the two-second steps. Seven bits of year end at 1980 + 127 = 2107.
  for (const int64_t t : {Local(1980, 1, 1, 0, 0, 0), Local(1999, 12, 31, 23, 59, 58),
                          Local(2024, 2, 29, 12, 0, 0), Local(2107, 12, 31, 23, 59, 58)}) {
    EXPECT_EQ(FromDosTime(ToDosTime(t)), t);
  }
}

TEST(DosTimeTest, ClampsOutsideTheDosRange) {
  const DosTime first = ToDosTime(Local(1980, 1, 1, 0, 0, 0));
  const DosTime last = ToDosTime(Local(2107, 12, 31, 23, 59, 58));
  for (const int64_t before : {int64_t{0}, Local(1979, 12, 31, 23, 0, 0)}) {
    EXPECT_EQ(ToDosTime(before).date, first.date);
    EXPECT_EQ(ToDosTime(before).time, first.time);
  }
  // A 32-bit time_t ends in 2038 and cannot hold the year 2150.
  if (sizeof(std::time_t) == 8) {
    const DosTime after = ToDosTime(Local(2150, 6, 1, 0, 0, 0));
    EXPECT_EQ(after.date, last.date);
    EXPECT_EQ(after.time, last.time);
  }
}

TEST(DosTimeTest, FieldsThatAreNoDateGiveMinusOne) {
  // The time comes first, then the date. The last case stores 30 steps, which is 60 seconds.
  const DosTime cases[] = {{0, 0},                                  // month 0
                           {0, (13 << 5) | 1},                      // month 13
                           {0, (1 << 5) | 0},                       // day 0
                           {(24 << 11), (1 << 5) | 1},              // hour 24
                           {(10 << 11) | (60 << 5), (1 << 5) | 1},  // minute 60
                           {(10 << 11) | 30, (1 << 5) | 1}};        // 60 seconds
  for (const DosTime& t : cases) {
    EXPECT_EQ(FromDosTime(t), -1) << t.date << " " << t.time;
  }
}

}  // namespace
