// The result of a pass: the text report of the three cycles and the chart of
// their curves over the 41 days around the target date.
#pragma once

#include <cstdint>

#include "app/calendar.hpp"

namespace kalvendo {

// The chart spans this many days after its first: 20 before the target
// and 20 after it.
inline constexpr int kWindowDays = 40;

// Pixels between two days of the chart; the pass loop sets it once.
void SetPixelsPerDay(uint16_t pixels);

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
