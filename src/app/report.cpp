// The report's text and JSON forms, built from the report's own lines and
// the chart's own curves, and the keys of a pass.
#include "app/report.hpp"

#include <cstdio>
#include <vector>

#include "app/biorhythm.hpp"
#include "app/dialogue.hpp"
#include "text/cp866.hpp"
#include "text/strings.hpp"

namespace kalvendo {

namespace {

// Reads digits_min..digits_max decimal digits at text[pos], moving pos on.
std::optional<int> Digits(std::string_view text, size_t& pos, size_t digits_min,
                          size_t digits_max) {
  // pos moves past the digits even when there are too few of them, so a caller that gets nullopt
  // must give up on the text.
  const size_t start = pos;
  int value = 0;
  // Stops after digits_max digits and leaves a further one unread, for the caller's next check to
  // refuse. The limit also keeps value in an int: five digits reach 99999 at most.
  while (pos < text.size() && pos - start < digits_max && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos++] - '0');
  }
  if (pos - start < digits_min) return std::nullopt;
  return value;
}

bool Separator(std::string_view text, size_t& pos, char separator) {
  if (pos >= text.size() || text[pos] != separator) return false;
  ++pos;
  return true;
}

// A height in pixels as a value of -1..1, in hundredths: exact, as 60ths
// are 1.67 hundredths apart.
std::string Value(int height_px) {
  char text[16];
  // With an amplitude of 60, a height of 30 gives 0.50 and -1 gives -0.02. The height is an
  // integer, so zero never prints as -0.00.
  std::snprintf(text, sizeof text, "%.2f", height_px / static_cast<double>(kAmplitudePx));
  return text;
}

// Nothing is escaped, so the text must hold no quote, backslash or control character, as the ISO
// dates, cycle names and states passed here must not.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool IsGregorianDate(CalendarDate date) {
  // Stricter than ParseDateArgument, which lets 29 February of any year by: 29/2/1900 parses there
  // but is refused here.
  return date.Day >= 1 && date.Day <= GregorianDaysInMonth(date.Month, date.Year);
}

// Days from 1 March of year 0 of the Gregorian calendar carried back (the
// year is reckoned from March, so the leap day ends it), by whole 400-year
// eras of 146097 days.
int64_t GregorianDayNumber(CalendarDate date) {
  const int64_t year = date.Year - (date.Month <= 2 ? 1 : 0);
  // Division truncates towards zero, so years below 0 are shifted first: January of year 0 counts
  // as year -1, which gives era -1 and year 399 of it rather than era 0.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t month_from_march = (date.Month + 9) % 12;
  // (153 * m + 2) / 5 is the number of days before month m counted from March: 0 for March, 31 for
  // April, 61 for May.
  const int64_t day_of_year = (153 * month_from_march + 2) / 5 + date.Day - 1;
  // 29 February 2000 is day 146096 of era 4, giving 730484 in all; 1 March 2000 is day 0 of era 5,
  // giving 730485, the next number.
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era;
}

}  // namespace

std::optional<CalendarDate> ParseDateArgument(std::string_view text) {
  size_t pos = 0;
  std::optional<int> day, month, year;
  // A dash anywhere selects the year-first order. A part without digits is not refused at once;
  // the test after both branches catches it.
  if (text.find('-') != std::string_view::npos) {
    year = Digits(text, pos, 1, 5);
    if (!Separator(text, pos, '-')) return std::nullopt;
    month = Digits(text, pos, 1, 2);
    if (!Separator(text, pos, '-')) return std::nullopt;
    day = Digits(text, pos, 1, 2);
  } else {
    day = Digits(text, pos, 1, 2);
    // The first separator is kept and must come again, so 1/2/2000 and 1.2.2000 pass but 1/2.2000
    // does not.
    const char separator = pos < text.size() ? text[pos] : '\0';
    if (separator != '/' && separator != '.') return std::nullopt;
    ++pos;
    month = Digits(text, pos, 1, 2);
    if (!Separator(text, pos, separator)) return std::nullopt;
    year = Digits(text, pos, 1, 5);
  }
  // The parts are tested before they are read, and the year's limit comes before the cast to 16
  // bits, which would turn 65536 into 0. Comparing pos with the size refuses anything left after
  // the last part.
  if (!day || !month || !year || pos != text.size() || *year > 0xFFFF ||
      !IsValidDayMonth(*day, *month)) {
    return std::nullopt;
  }
  return CalendarDate{static_cast<uint8_t>(*day), static_cast<uint8_t>(*month),
                      static_cast<uint16_t>(*year)};
}

std::string IsoDate(CalendarDate date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
  return text;
}

std::string ReportText(uint16_t n, CalendarDate target) {
  std::string text;
  for (const std::string& line : ReportLines(n, target)) text += Cp866ToUtf8(line) + "\n";
  return text;
}

std::string ReportJson(CalendarDate birth, CalendarDate target, uint16_t n) {
  // The curves start half a window before the target, so this index is the target's own day. With
  // 40 window days it is 20, and a count of 5 starts the curves at day -15, hence the signed
  // start.
  constexpr int kTargetDay = kWindowDays / 2;
  std::vector<std::array<int, kWindowDays + 1>> curves;
  for (const Cycle& cycle : kCycles)
    curves.push_back(CurveHeights(static_cast<int32_t>(n) - kTargetDay, cycle.period));

  std::string json = "{\"birth\": " + Quoted(IsoDate(birth)) +
                     ", \"date\": " + Quoted(IsoDate(target)) + ", \"days\": " + NumberText(n) +
                     ", \"cycles\": [";
  for (int i = 0; i < kCycleCount; ++i) {
    const Cycle& cycle = kCycles[i];
    json += std::string(i ? ", " : "") + "{\"name\": " + Quoted(cycle.name) +
            ", \"period\": " + NumberText(cycle.period) +
            ", \"day\": " + NumberText(n % cycle.period) +
            ", \"state\": " + Quoted(Rising(n, cycle.period) ? "high" : "low") +
            ", \"value\": " + Value(curves[i][kTargetDay]) + "}";
  }
  json += "], \"chart\": [";
  CalendarDate day = WindowStart(target);
  // The bound is inclusive, matching the kWindowDays + 1 heights of a curve. The date steps
  // together with d, so WindowStart must give the day that curve index 0 stands for.
  for (int d = 0; d <= kWindowDays; ++d, NextDay(day)) {
    json += std::string(d ? ", " : "") + "{\"date\": " + Quoted(IsoDate(day));
    for (int i = 0; i < kCycleCount; ++i)
      json += ", " + Quoted(kCycles[i].name) + ": " + Value(curves[i][d]);
    json += "}";
  }
  return json + "]}\n";
}

std::string GregorianNote(CalendarDate birth, CalendarDate target, uint16_t n) {
  const char* const kWhy =
      " (this program's calendar has a leap day in every fourth year, 1900 and 2100 too)\n";
  // Both dates are tested before any subtraction, because GregorianDayNumber doesn't refuse a
  // false date: it gives 29 February 1900 the same number as 1 March 1900. If both are false, only
  // the birth is named.
  for (CalendarDate date : {birth, target}) {
    if (!IsGregorianDate(date))
      return "note: " + DateToStr(date) + " is not a date of the Gregorian calendar" + kWhy;
  }
  // From 28 February to 1 March 1900 this is 1, while the program's calendar counts 2, so a note
  // is returned.
  const int64_t gregorian = GregorianDayNumber(target) - GregorianDayNumber(birth);
  if (gregorian == n) return {};
  return "note: the Gregorian calendar counts " + std::to_string(gregorian) +
         (gregorian == 1 ? " day" : " days") + kWhy;
}

std::string PassKeys(CalendarDate birth, CalendarDate target, bool target_is_today) {
  const auto day_month = [](CalendarDate date) {
    return NumberText(date.Day) + "/" + NumberText(date.Month) + "\r";
  };
  // The order must follow the pass's questions. Birth 5/3/1980 and target 7/6/2024 give 1980, 5/3,
  // n, 7/6 and 2024, with a carriage return after each but the n.
  std::string keys = NumberText(birth.Year) + "\r" + day_month(birth);
  if (target_is_today) return keys + "y";
  return keys + "n" + day_month(target) + NumberText(target.Year) + "\r";
}

}  // namespace kalvendo
