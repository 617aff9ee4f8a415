// The date record and day-by-day date arithmetic. Every date sum in the
// program is a walk of single-day steps under the simple leap rule: every
// year divisible by 4 is a leap year, centuries included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kalvendo {

struct CalendarDate {
  uint8_t Day = 1;
  uint8_t Month = 1;
  uint16_t Year = 0;
};

// Fills the date from the system's local date.
void Today(CalendarDate& date);
// The days of the month in that year: 28 or 29 for February, by the simple
// leap rule; 0 for a month outside 1..12.
int DaysInMonth(int month, int year);
// The most days the month has in any year (29 for February); 0 outside 1..12.
int MostDaysInMonth(int month);
// The days of the month in that year of the Gregorian calendar (no leap day
// in a century not divisible by 400), for dates the program's calendar is
// compared with; 0 for a month outside 1..12.
int GregorianDaysInMonth(int month, int year);
// One day forward; a day past its month is reduced by the month's length.
void NextDay(CalendarDate& date);
void PrevDay(CalendarDate& date);
bool SameDate(CalendarDate a, CalendarDate b);
// Forward steps from `from` to `to`, or no count when `to` is not reached
// within 65535 steps (earlier than `from`, a date stepping never produces,
// or too far ahead).
std::optional<uint16_t> DaysBetween(CalendarDate from, CalendarDate to);
// "day/month/year" with no leading blanks or zeros.
std::string DateToStr(CalendarDate date);

}  // namespace kalvendo
