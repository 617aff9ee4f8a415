// Calendar stepping. Field arithmetic wraps at each field's own width, so
// odd dates (29/2 of a common year, year 65535) step without surprises.
#include "app/calendar.hpp"

#include "pc/host.hpp"
#include "text/cp866.hpp"
#include "text/strings.hpp"

namespace kalvendo {

void Today(CalendarDate& date) {
  const pc::HostDate now = pc::CurrentHost().Today();
  date.Year = static_cast<uint16_t>(now.year);
  date.Month = static_cast<uint8_t>(now.month);
  date.Day = static_cast<uint8_t>(now.day);
}

namespace {

// The one table of the months' lengths; February's by the leap rule given.
int MonthLength(int month, bool leap_year) {
  switch (month) {
    case 2:
      return leap_year ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return month >= 1 && month <= 12 ? 31 : 0;
  }
}

}  // namespace

int DaysInMonth(int month, int year) { return MonthLength(month, year % 4 == 0); }

int GregorianDaysInMonth(int month, int year) {
  return MonthLength(month, year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
}

int MostDaysInMonth(int month) { return DaysInMonth(month, 0); }

void NextDay(CalendarDate& date) {
  ++date.Day;
  // A month outside 1..12 has no length: its day only counts up.
  const int length = DaysInMonth(date.Month, date.Year);
  if (length != 0 && date.Day > length) {
    date.Day = static_cast<uint8_t>(date.Day - length);
    ++date.Month;
    if (date.Month > 12) {
      date.Month = 1;
      ++date.Year;
    }
  }
}

void PrevDay(CalendarDate& date) {
  if (date.Day != 1) {
    --date.Day;
    return;
  }
  // The last day of the month before, in the same year for February; a
  // month outside 1..12 keeps its day.
  if (date.Month >= 1 && date.Month <= 12) {
    date.Day = static_cast<uint8_t>(DaysInMonth(date.Month == 1 ? 12 : date.Month - 1, date.Year));
  }
  if (date.Month != 1) {
    --date.Month;
  } else {
    date.Month = 12;
    --date.Year;
  }
}

bool SameDate(CalendarDate a, CalendarDate b) {
  return a.Day == b.Day && a.Month == b.Month && a.Year == b.Year;
}

std::optional<uint16_t> DaysBetween(CalendarDate from, CalendarDate to) {
  // Bounded so an unreachable target cannot hang the program or yield a
  // wrapped count.
  for (uint32_t count = 0; count <= 0xFFFF; ++count) {
    if (SameDate(from, to)) return static_cast<uint16_t>(count);
    NextDay(from);
  }
  return std::nullopt;
}

std::string DateToStr(CalendarDate date) {
  return NumberText(date.Day) + "/" + NumberText(date.Month) + "/" + NumberText(date.Year);
}

}  // namespace kalvendo
