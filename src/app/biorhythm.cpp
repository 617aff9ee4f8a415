// Biorhythm output: report and chart.
#include "app/biorhythm.hpp"

#include <cmath>
#include <string>

#include "app/screen.hpp"
#include "app/texts.hpp"
#include "pc/crt.hpp"
#include "pc/graph.hpp"
#include "pc/runtime.hpp"
#include "text/cp866.hpp"
#include "text/strings.hpp"

namespace kalvendo {

using namespace pc;

namespace {

constexpr int kDaysBeforeTarget = kWindowDays / 2;
constexpr int kLabelCount = 6;
constexpr int kLabelGapPx = 5;
constexpr int kTickPx = 3;
constexpr double kTwoPi = 6.28318530717958647692;
// The target's date and mark above the axis; the axis and the dates below it.
constexpr int kTargetColour = kYellow;
constexpr int kAxisColour = kWhite;

uint16_t pixels_per_day = 16;

bool IsRealDate(CalendarDate date) {
  return date.Day >= 1 && date.Day <= DaysInMonth(date.Month, date.Year);
}

bool Earlier(CalendarDate a, CalendarDate b) {
  if (a.Year != b.Year) return a.Year < b.Year;
  if (a.Month != b.Month) return a.Month < b.Month;
  return a.Day < b.Day;
}

std::string Around(const Texts::AroundDate& text, CalendarDate date) {
  return Cp866(text.before) + DateToStr(date) + Cp866(text.after);
}

int Round(double value) { return static_cast<int>(std::lround(value)); }

// The remainder as a non-negative modulo, so counts before the birth date
// continue the cycle.
int Remainder(int32_t n, int period) { return ((n % period) + period) % period; }

}  // namespace

void SetPixelsPerDay(uint16_t pixels) { pixels_per_day = pixels; }

std::string UncountableText(CalendarDate birth, CalendarDate target) {
  const Texts& words = Words();
  if (!IsRealDate(target)) return Around(words.no_such_target, target);
  if (Earlier(target, birth)) return Around(words.before_birth, target);
  // A birth on 29 February of a year not divisible by 4 (the day/month
  // question takes no other date that does not exist) is counted from, as
  // the calendar steps it to 2 March: only 1 March is never reached.
  if (!IsRealDate(birth) && SameDate(target, {1, 3, birth.Year})) {
    return Cp866(words.skipped_day.before) + DateToStr(target) + Cp866(words.skipped_day.between) +
           DateToStr(birth) + Cp866(words.skipped_day.after);
  }
  return Around(words.too_far, target);
}

bool Rising(uint16_t n, int period) { return n % period < period / 2; }

std::vector<std::string> ReportLines(uint16_t n, CalendarDate target) {
  const Texts& words = Words();
  std::vector<std::string> lines = {
      NumberText(n) + Cp866(n == 1 ? words.day_since_birth : words.days_since_birth),
      Cp866(words.state_on) + DateToStr(target) + ":"};
  for (int i = 0; i < kCycleCount; ++i)
    lines.push_back(Cp866(Rising(n, kCycles[i].period) ? words.high[i] : words.low[i]));
  return lines;
}

void PrintReport(CalendarDate birth, CalendarDate target) {
  const uint8_t saved_attr = TextAttr();
  const std::optional<uint16_t> days = DaysBetween(birth, target);
  if (!days) {
    ConWriteLn(UncountableText(birth, target));
    return;
  }
  const std::vector<std::string> lines = ReportLines(*days, target);
  // The first two lines in the attribute of the caller, the states in their
  // curves' colours.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i >= 2) TextColor(kCycles[i - 2].colour);
    ConWriteLn(lines[i]);
  }
  SetTextAttr(saved_attr);
}

CalendarDate WindowStart(CalendarDate target) {
  for (int i = 0; i < kDaysBeforeTarget; ++i) PrevDay(target);
  return target;
}

std::array<int, kWindowDays + 1> CurveHeights(int32_t n, int period) {
  const double step = kTwoPi / period;
  // Grown by repeated addition, not recomputed per point, as the curve's
  // rounding depends on it.
  double phase = Remainder(n, period) * step;
  std::array<int, kWindowDays + 1> heights;
  for (int& height : heights) {
    height = Round(kAmplitudePx * std::sin(phase));
    phase += step;
  }
  return heights;
}

void DrawChart(CalendarDate birth, CalendarDate target) {
  // Chosen even when there is nothing to chart: the end-of-pass prompt that
  // follows is drawn in this font on every pass.
  SetTextStyle(kSmallFont, kHorizDir, 4);
  const std::optional<uint16_t> target_days = DaysBetween(birth, target);
  if (!target_days) return;

  SetColor(kTargetColour);
  const std::string target_label = DateToStr(target);
  const int centre_x = GetMaxX() / 2;
  OutTextXY(centre_x, ChartY(static_cast<int16_t>(TextHeight(target_label) + kLabelGapPx)),
            target_label);
  Line(centre_x, ChartY(0), centre_x, ChartY(kTickPx));

  target = WindowStart(target);
  // Counted back from the target rather than forward from the birth date, so
  // a window that starts before the birth date still gets a true count.
  const int32_t n = static_cast<int32_t>(*target_days) - kDaysBeforeTarget;

  SetColor(kAxisColour);
  Line(0, GetMaxY() / 2, GetMaxX(), GetMaxY() / 2);
  const int label_step_days = kWindowDays / (kLabelCount - 1);
  for (int i = 0; i < kLabelCount; ++i) {
    const auto span = static_cast<uint16_t>(i * pixels_per_day * kWindowDays);
    const int x = Round(span / static_cast<double>(kLabelCount - 1));
    OutTextXY(x, ChartY(-kLabelGapPx), DateToStr(target));
    Line(x, ChartY(0), x, ChartY(-kTickPx));
    for (int k = 0; k < label_step_days; ++k) NextDay(target);
  }

  for (const Cycle& cycle : kCycles) {
    SetColor(cycle.colour);
    DrawCurve(n, cycle.period);
  }
}

void DrawCurve(int32_t n, int period) {
  const std::array<int, kWindowDays + 1> heights = CurveHeights(n, period);
  MoveTo(0, ChartY(static_cast<int16_t>(heights[0])));
  for (int i = 0; i <= kWindowDays; ++i) {
    LineTo(i * pixels_per_day, ChartY(static_cast<int16_t>(heights[i])));
  }
}

}  // namespace kalvendo
