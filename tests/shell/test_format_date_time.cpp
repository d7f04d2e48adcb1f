// formatDateTime: the 17-character date and time of the long entry line and
// the archive listing.
#include <gtest/gtest.h>

#include <cstring>

#include "console/date_time.h"

namespace {

constexpr std::uint16_t dosTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}
constexpr std::uint16_t dosDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

struct StampCase {
  std::uint16_t time;
  std::uint16_t date;
  const char* text;
};

TEST(ShellFormatDateTime, TwelveHourClockAndMonthTable) {
  const StampCase cases[] = {
      {dosTime(0, 30, 0), dosDate(1987, 8, 24), "24 Aug 87  12:30a"},
      {dosTime(12, 5, 58), dosDate(1987, 8, 24), "24 Aug 87  12:05p"},
      {dosTime(13, 45, 10), dosDate(1987, 8, 24), "24 Aug 87   1:45p"},
      {dosTime(11, 59, 0), dosDate(1980, 1, 1), " 1 Jan 80  11:59a"},
      {dosTime(23, 0, 0), dosDate(1999, 12, 31), "31 Dec 99  11:00p"},
      // Years wrap at the century; 2107 is the last year a DOS date holds.
      {dosTime(9, 7, 0), dosDate(2000, 2, 29), "29 Feb 00   9:07a"},
      {dosTime(9, 7, 0), dosDate(2107, 6, 5), " 5 Jun 07   9:07a"},
      // Months outside 1..12 show as three blanks.
      {dosTime(1, 2, 0), dosDate(1990, 0, 3), " 3     90   1:02a"},
      {dosTime(1, 2, 0), dosDate(1990, 13, 3), " 3     90   1:02a"},
      {dosTime(1, 2, 0), dosDate(1990, 15, 3), " 3     90   1:02a"},
  };
  for (const StampCase& c : cases) {
    const char* text = formatDateTime(c.time, c.date);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(std::strlen(text), 17u);
  }
}

}  // namespace
