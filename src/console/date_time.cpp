// The date and time text of the long current-entry line and the archive
// listing.
#include "console/date_time.h"

#include <cstdio>

namespace {

// The month field has four bits, so 0 and 13 to 15 need entries too, blank ones of the same width.
constexpr const char* MonthNames[16] = {"   ", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul",
                                        "Aug", "Sep", "Oct", "Nov", "Dec", "   ", "   ", "   "};

}  // namespace

const char* formatDateTime(std::uint16_t time, std::uint16_t date) {
  // The next call overwrites the text returned by this one.
  static char text[40];
  const unsigned day = date & 0x1Fu;
  const unsigned month = (date >> 5) & 0x0Fu;
  // The field counts from 1980: 20 makes 100, shown as 00.
  const unsigned year = ((date >> 9) + 80u) % 100u;
  const unsigned hour = time >> 11;
  const unsigned minute = (time >> 5) & 0x3Fu;
  // Hour 0 becomes 12 with 'a', 12 stays 12 with 'p', 13 becomes 1.
  unsigned clock = hour > 12 ? hour - 12 : hour;
  if (clock == 0) clock = 12;
  std::snprintf(text, sizeof text, "%2u %3s %02u  %2u:%02u%c", day, MonthNames[month], year, clock, minute,
                hour >= 12 ? 'p' : 'a');
  return text;
}
