// The state report's lines and colours, and the chart's pixels.
#include "app/biorhythm.hpp"

#include <cmath>

#include "support/fixture.hpp"

namespace kalvendo::testing {
namespace {

using namespace pc;
using namespace hosts;

CalendarDate D(int day, int month, int year) {
  return {static_cast<uint8_t>(day), static_cast<uint8_t>(month), static_cast<uint16_t>(year)};
}

CalendarDate DaysBefore(CalendarDate date, int days) {
  for (int i = 0; i < days; ++i) PrevDay(date);
  return date;
}

class BiorhythmTest : public FreshProgram {
 protected:
  void SetUp() override {
    FreshProgram::SetUp();
    StartGraphics();
  }
};

TEST_F(BiorhythmTest, ReportStatesFollowTheRemainders) {
  const CalendarDate target = D(1, 1, 2000);
  const struct {
    int n;
    const char* physical;
    const char* emotional;
    const char* intellectual;
  } cases[] = {
      {0, "- физический подъем", "- эмоциональный подъем", "- интеллектуальный подъем"},
      {11, "- физический спад", "- эмоциональный подъем", "- интеллектуальный подъем"},
      {14, "- физический спад", "- эмоциональный спад", "- интеллектуальный подъем"},
      {16, "- физический спад", "- эмоциональный спад", "- интеллектуальный спад"},
      {23, "- физический подъем", "- эмоциональный спад", "- интеллектуальный спад"},
      {365, "- физический спад", "- эмоциональный подъем", "- интеллектуальный подъем"},
  };
  for (const auto& c : cases) {
    ClearTextWindow();
    PrintReport(DaysBefore(target, c.n), target);
    EXPECT_EQ(Row(1), std::to_string(c.n) + " дней со дня рождения");
    EXPECT_EQ(Row(2), "Ваше состояние на 1/1/2000:");
    EXPECT_EQ(Row(3), c.physical) << c.n;
    EXPECT_EQ(Row(4), c.emotional) << c.n;
    EXPECT_EQ(Row(5), c.intellectual) << c.n;
    EXPECT_EQ(WhereY(), 6);
  }
}

TEST_F(BiorhythmTest, ReportLinesAreInTheCycleColoursAndTheAttributeIsRestored) {
  SetTextAttr(
      0x1E);  // yellow on blue: the first lines take it, the cycle lines keep its background
  PrintReport(D(1, 1, 1999), D(1, 1, 2000));
  EXPECT_EQ(Row(1), "365 дней со дня рождения");
  const struct {
    int row;
    uint8_t attr;
  } rows[] = {{1, 0x1E}, {2, 0x1E}, {3, 0x1C}, {4, 0x1A}, {5, 0x19}};
  for (const auto& r : rows) {
    EXPECT_EQ(CellAttr(1, r.row), r.attr) << r.row;
    EXPECT_EQ(CellColours(1, r.row), (1u << 0) | (1u << (r.attr & 15)))
        << r.row;  // the "-" or digit
  }
  EXPECT_EQ(TextAttr(), 0x1E);
}

TEST_F(BiorhythmTest, UncountableTargetsGetOneLineAndNoChart) {
  const struct {
    CalendarDate birth, target;
    const char* line;
  } cases[] = {
      {D(5, 5, 2000), D(4, 5, 2000), "Дата 4/5/2000 раньше даты рождения"},
      {D(1, 1, 1990), D(29, 2, 2001), "Даты 29/2/2001 не существует"},
      {D(1, 1, 1800), D(1, 1, 2000), "Дата 1/1/2000 позже даты рождения более чем на 65535 дней"},
      {D(29, 2, 1999), D(1, 3, 1999), "Дата 1/3/1999 не считается: за 29/2/1999 следует 2 марта"},
  };
  for (const auto& c : cases) {
    ClearTextWindow();
    ClearDevice();
    PrintReport(c.birth, c.target);
    DrawChart(c.birth, c.target);
    EXPECT_EQ(Row(1), c.line);
    EXPECT_EQ(Row(2), "");
    EXPECT_EQ(WhereY(), 2);
    EXPECT_EQ(CountColour(0, 16, 639, 479, 0), 640 * 464) << c.line;  // nothing below the line
  }
}

// Row of a curve point as an independent computation: the sine of the
// day's true phase, rounded half away from zero.
int CurveRow(int day_count, int period) {
  const double value =
      60 * std::sin(2 * M_PI * (((day_count % period) + period) % period) / period);
  return 239 - static_cast<int>(std::lround(value));
}

TEST_F(BiorhythmTest, CurvesOfABirthTwentyDaysBeforeTheTarget) {
  const CalendarDate target = D(15, 6, 2024);
  DrawChart(DaysBefore(target, 20), target);
  const struct {
    int colour;
    int rows[6];
  } curves[] = {
      {12, {239, 223, 208, 195, 186, 180}},
      {10, {239, 226, 213, 202, 192, 185}},
      {9, {239, 228, 217, 207, 198, 190}},
  };
  for (const auto& curve : curves) {
    for (int i = 1; i < 6; ++i) {
      EXPECT_EQ(Screen().At(16 * i, curve.rows[i]), curve.colour) << "x=" << 16 * i;
    }
  }
  EXPECT_EQ(Screen().At(0, 239), 9);  // all three start on the axis; the last drawn wins
  // Every one of the 41 points, physical curve, where no later curve is on it.
  for (int day = 0; day <= 40; ++day) {
    const int row = CurveRow(day, 23);
    if (row != CurveRow(day, 28) && row != CurveRow(day, 33) && 16 * day < 640) {
      EXPECT_EQ(Screen().At(16 * day, row), 12) << "day " << day;
    }
  }
}

TEST_F(BiorhythmTest, AxisLabelsAndTicks) {
  const CalendarDate target = D(1, 1, 2000);
  DrawChart(D(1, 1, 1975), target);
  int axis_white = 0;
  for (int x = 0; x < 640; ++x) axis_white += Screen().At(x, 239) == 15;
  EXPECT_GT(axis_white, 600);  // the curves cross it in a few places only
  EXPECT_EQ(Screen().At(0, 238), 0);
  // Ticks of 3 pixels below the axis every 128 pixels, white.
  for (int x : {0, 128, 256, 384, 512}) {
    for (int y = 240; y <= 242; ++y) EXPECT_EQ(Screen().At(x, y), 15) << x << "," << y;
    EXPECT_NE(Screen().At(x, 243), 15);
    EXPECT_GT(CountColour(x, 244, x + 70, 255, 15), 10) << "label at " << x;
  }
  // The target in yellow just above the axis, starting at the centre, with its tick.
  for (int y = 236; y <= 238; ++y) EXPECT_EQ(Screen().At(319, y), 14);
  EXPECT_GT(CountColour(319, 225, 400, 235, 14), 10);
  EXPECT_EQ(CountColour(0, 225, 318, 235, 14), 0);
  // Nothing of the curves or labels strays above row 179 or below the labels.
  EXPECT_EQ(CountColour(0, 0, 639, 178, 0), 640 * 179);
  EXPECT_EQ(CountColour(0, 300, 639, 479, 0), 640 * 180);
}

TEST_F(BiorhythmTest, LabelsNameEveryEighthDayOfTheWindow) {
  // Each label is drawn from DateToStr of its day; check them through their
  // widths against the stroked font, left edge at the tick.
  const CalendarDate target = D(10, 3, 2000);
  DrawChart(D(1, 1, 1990), target);
  SetTextStyle(kSmallFont, kHorizDir, 4);
  const char* labels[] = {"19/2/2000", "27/2/2000", "6/3/2000", "14/3/2000", "22/3/2000"};
  for (int i = 0; i < 5; ++i) {
    const int x = 128 * i;
    const int width = TextWidth(labels[i]);
    EXPECT_GT(CountColour(x, 244, x + width, 256, 15), 10) << labels[i];
    EXPECT_EQ(CountColour(x + width + 2, 244, x + 126, 256, 15), 0) << labels[i];
  }
}

TEST_F(BiorhythmTest, WindowBeforeTheBirthContinuesTheCurves) {
  const CalendarDate target = D(20, 8, 2010);
  const CalendarDate birth = DaysBefore(target, 5);  // day 0 of the window is 15 days before birth
  DrawChart(birth, target);
  for (int day : {0, 7, 14, 16, 30}) {
    const int count = day - 15;
    const int row = CurveRow(count, 23);
    if (row != CurveRow(count, 28) && row != CurveRow(count, 33)) {
      EXPECT_EQ(Screen().At(16 * day, row), 12) << "day " << day;
    }
  }
  EXPECT_EQ(Screen().At(16 * 15, 239), 9);  // the birth day: all on the axis
}

class ChartScaleTest : public FreshProgram {};

TEST_F(ChartScaleTest, AxisAndLabelsFollowTheScreenSize) {
  StartGraphicsAt(320, 200);
  SetPixelsPerDay(static_cast<uint16_t>(std::lround(GetMaxX() / 40.0)));  // 8
  const CalendarDate target = D(1, 1, 2000);
  DrawChart(DaysBefore(target, 20), target);
  EXPECT_EQ(ChartY(0), 99);
  for (int x = 0; x < 320; x += 40) EXPECT_NE(Screen().At(x + 3, 99), 0);
  for (int x : {0, 64, 128, 192, 256}) {
    for (int y = 100; y <= 102; ++y) EXPECT_EQ(Screen().At(x, y), 15) << x;
  }
  EXPECT_EQ(Screen().At(8, 83), 12);  // physical, day 1: 16 above the axis
}

}  // namespace
}  // namespace kalvendo::testing
