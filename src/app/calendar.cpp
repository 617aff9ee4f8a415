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

void NextDay(CalendarDate& date) {
  ++date.Day;
  int overflow = 0;
  switch (date.Month) {
    case 2:
      if (date.Year % 4 == 0) {
        if (date.Day > 29) overflow = 29;
      } else if (date.Day > 28) {
        overflow = 28;
      }
      break;
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      if (date.Day > 31) overflow = 31;
      break;
    case 4:
    case 6:
    case 9:
    case 11:
      if (date.Day > 30) overflow = 30;
      break;
    default:
      break;
  }
  if (overflow != 0) {
    date.Day = static_cast<uint8_t>(date.Day - overflow);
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
  switch (date.Month) {
    case 3:
      date.Day = date.Year % 4 == 0 ? 29 : 28;
      break;
    case 1:
    case 2:
    case 4:
    case 6:
    case 8:
    case 9:
    case 11:
      date.Day = 31;
      break;
    case 5:
    case 7:
    case 10:
    case 12:
      date.Day = 30;
      break;
    default:
      break;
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
