// The result of a pass: the text report of the three cycles and the chart of
// their curves over the 41 days around the target date.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/calendar.hpp"
#include "pc/surface.hpp"

namespace kalvendo {

// The chart spans this many days after its first: 20 before the target
// and 20 after it.
inline constexpr int kWindowDays = 40;

// Pixels of the curves' amplitude: a height of kAmplitudePx is a value of 1.
inline constexpr int kAmplitudePx = 60;

struct Cycle {
  const char* name;  // as scripts see it
  int period;
  int colour;  // of the report's line and the chart's curve
};
// In the report's and the chart's order.
inline constexpr Cycle kCycles[] = {{"physical", 23, pc::kLightRed},
                                    {"emotional", 28, pc::kLightGreen},
                                    {"intellectual", 33, pc::kLightBlue}};
inline constexpr int kCycleCount = 3;

// Pixels between two days of the chart; the pass loop sets it once.
void SetPixelsPerDay(uint16_t pixels);

// Why the target cannot be counted from the birth date, in code page 866;
// only for a pair DaysBetween gives no count for.
std::string UncountableText(CalendarDate birth, CalendarDate target);
// The report's rule: in the cycle's upper half, n days after the birth.
bool Rising(uint16_t n, int period);
// The report of n days on the target, in code page 866: the count, the date
// line and the three state lines.
std::vector<std::string> ReportLines(uint16_t n, CalendarDate target);
// The first day of the chart's window around the target.
CalendarDate WindowStart(CalendarDate target);
// The curve's height in pixels on each day of the window, as the chart draws
// it, n being the count of the window's first day (negative when the window
// starts before the birth date).
std::array<int, kWindowDays + 1> CurveHeights(int32_t n, int period);

// Writes the day count, the date line and the three state lines; when the
// target cannot be counted from the birth date, one line saying why instead.
void PrintReport(CalendarDate birth, CalendarDate target);
// Draws the axis, the date labels and the three curves; nothing when the
// target cannot be counted from the birth date.
void DrawChart(CalendarDate birth, CalendarDate target);
// One curve of 41 daily points, n being the count of the window's first day
// (negative when the window starts before the birth date).
void DrawCurve(int32_t n, int period);

}  // namespace kalvendo
