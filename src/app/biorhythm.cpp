// Biorhythm output: report and chart.
#include "app/biorhythm.hpp"

#include <cmath>
#include <string>

#include "text/cp866.hpp"
#include "text/strings.hpp"
#include "pc/crt.hpp"
#include "pc/graph.hpp"
#include "pc/runtime.hpp"
#include "app/screen.hpp"

namespace kalvendo {

using namespace platform;

namespace {

struct Cycle {
  int period;
  int colour;
  const char* rising;   // UTF-8 in the source, shown in code page 866
  const char* falling;
};

constexpr Cycle kCycles[] = {
    {23, 12, "- физический подъем", "- физический спад"},
    {28, 10, "- эмоциональный подъем", "- эмоциональный спад"},
    {33, 9, "- интеллектуальный подъем", "- интеллектуальный спад"},
};

constexpr int kDaysBeforeTarget = kWindowDays / 2;
constexpr int kLabelCount = 6;
constexpr int kAmplitudePx = 60;
constexpr int kLabelGapPx = 5;
constexpr int kTickPx = 3;
constexpr double kTwoPi = 6.28318530717958647692;

uint16_t pixels_per_day = 16;

bool IsRealDate(CalendarDate date) {
  static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (date.Month < 1 || date.Month > 12 || date.Day < 1) return false;
  const int length = date.Month == 2 && date.Year % 4 == 0 ? 29 : kLengths[date.Month - 1];
  return date.Day <= length;
}

bool Earlier(CalendarDate a, CalendarDate b) {
  if (a.Year != b.Year) return a.Year < b.Year;
  if (a.Month != b.Month) return a.Month < b.Month;
  return a.Day < b.Day;
}

// Why the target cannot be counted from the birth date.
std::string UncountableText(CalendarDate birth, CalendarDate target) {
  if (!IsRealDate(target)) return Cp866("Даты ") + DateToStr(target) + Cp866(" не существует");
  if (Earlier(target, birth)) return Cp866("Дата ") + DateToStr(target) + Cp866(" раньше даты рождения");
  if (!IsRealDate(birth)) return Cp866("Даты рождения ") + DateToStr(birth) + Cp866(" не существует");
  return Cp866("Дата ") + DateToStr(target) + Cp866(" позже даты рождения более чем на 65535 дней");
}

int Round(double value) { return static_cast<int>(std::lround(value)); }

// The remainder as a non-negative modulo, so counts before the birth date
// continue the cycle.
int Remainder(int32_t n, int period) { return ((n % period) + period) % period; }

}  // namespace

void SetPixelsPerDay(uint16_t pixels) { pixels_per_day = pixels; }

void PrintReport(CalendarDate birth, CalendarDate target) {
  const uint8_t saved_attr = TextAttr();
  const std::optional<uint16_t> days = DaysBetween(birth, target);
  if (!days) {
    ConWriteLn(UncountableText(birth, target));
    return;
  }
  const uint16_t n = *days;
  ConWriteLn(NumberText(n) + Cp866(" дней со дня рождения"));
  ConWriteLn(Cp866("Ваше состояние на ") + DateToStr(target) + ":");
  for (const Cycle& cycle : kCycles) {
    TextColor(cycle.colour);
    ConWriteLn(Cp866(n % cycle.period < cycle.period / 2 ? cycle.rising : cycle.falling));
  }
  SetTextAttr(saved_attr);
}

void DrawChart(CalendarDate birth, CalendarDate target) {
  // Chosen even when there is nothing to chart: the end-of-pass prompt that
  // follows is drawn in this font on every pass.
  SetTextStyle(kSmallFont, kHorizDir, 4);
  const std::optional<uint16_t> target_days = DaysBetween(birth, target);
  if (!target_days) return;

  SetColor(14);
  const std::string target_label = DateToStr(target);
  const int centre_x = GetMaxX() / 2;
  OutTextXY(centre_x, ChartY(static_cast<int16_t>(TextHeight(target_label) + kLabelGapPx)), target_label);
  Line(centre_x, ChartY(0), centre_x, ChartY(kTickPx));

  for (int i = 0; i < kDaysBeforeTarget; ++i) PrevDay(target);
  // Counted back from the target rather than forward from the birth date, so
  // a window that starts before the birth date still gets a true count.
  const int32_t n = static_cast<int32_t>(*target_days) - kDaysBeforeTarget;

  SetColor(15);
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
  const double step = kTwoPi / period;
  // Grown by repeated addition, not recomputed per point, as the curve's
  // rounding depends on it.
  double phase = Remainder(n, period) * step;
  MoveTo(0, ChartY(static_cast<int16_t>(Round(kAmplitudePx * std::sin(phase)))));
  for (int i = 0; i <= kWindowDays; ++i) {
    LineTo(i * pixels_per_day, ChartY(static_cast<int16_t>(Round(kAmplitudePx * std::sin(phase)))));
    phase += step;
  }
}

}  // namespace kalvendo
