// Calendar stepping and day counts.
#include "app/calendar.hpp"

#include <gtest/gtest.h>

#include "pc/host.hpp"
#include "support/virtual_host.hpp"

namespace kalvendo {
namespace {

// Checks day-by-day stepping, the day count built on it, date text and reading today's date, with
// dates compared field by field in day, month, year order. NextDay and PrevDay change their
// argument in place, so the tests step a copy and keep the start. Fixed tables cover the edges,
// and pseudo-random spans are checked against a separately computed day number. D narrows its ints
// with casts, so an argument too large for its field wraps silently.
CalendarDate D(int day, int month, int year) {
  return {static_cast<uint8_t>(day), static_cast<uint8_t>(month), static_cast<uint16_t>(year)};
}

struct StepCase {
  CalendarDate start;
  bool forward;
  CalendarDate expected;
};

TEST(CalendarTest, StepsAcrossMonthYearAndLeapEdges) {
  // Leap years come every fourth year with no century exception, so 1900 has a 29 February. A 29
  // February in a common year counts as one past the 28th and steps to 2 March. The year wraps
  // between 65535 and 0 in both directions.
  const StepCase cases[] = {
      {D(28, 2, 2001), true, D(1, 3, 2001)},   {D(28, 2, 2000), true, D(29, 2, 2000)},
      {D(29, 2, 2000), true, D(1, 3, 2000)},   {D(28, 2, 1900), true, D(29, 2, 1900)},
      {D(31, 12, 1999), true, D(1, 1, 2000)},  {D(29, 2, 1999), true, D(2, 3, 1999)},
      {D(30, 4, 2000), true, D(1, 5, 2000)},   {D(31, 12, 65535), true, D(1, 1, 0)},
      {D(1, 1, 2000), false, D(31, 12, 1999)}, {D(1, 3, 2004), false, D(29, 2, 2004)},
      {D(1, 3, 2003), false, D(28, 2, 2003)},  {D(1, 5, 2000), false, D(30, 4, 2000)},
      {D(1, 8, 2000), false, D(31, 7, 2000)},  {D(1, 1, 0), false, D(31, 12, 65535)},
      {D(1, 3, 1900), false, D(29, 2, 1900)},  {D(15, 6, 1975), false, D(14, 6, 1975)},
  };
  for (const StepCase& c : cases) {
    CalendarDate date = c.start;
    if (c.forward) {
      NextDay(date);
    } else {
      PrevDay(date);
    }
    EXPECT_TRUE(SameDate(date, c.expected))
        << DateToStr(c.start) << (c.forward ? " +1 = " : " -1 = ") << DateToStr(date);
  }
}

TEST(CalendarTest, FieldsWrapAtTheirOwnWidth) {
  // The day is eight bits wide, so 255 + 1 gives 0.
  CalendarDate odd = D(255, 13, 7);  // no month rule applies: only the day moves
  NextDay(odd);
  EXPECT_TRUE(SameDate(odd, D(0, 13, 7)));
  CalendarDate month_zero = D(1, 0, 7);  // day unchanged, month back to 255
  PrevDay(month_zero);
  EXPECT_TRUE(SameDate(month_zero, D(1, 255, 7)));
}

TEST(CalendarTest, DaysBetweenCountsForwardSteps) {
  const struct {
    CalendarDate from, to;
    uint16_t days;
  } cases[] = {
      {D(17, 11, 1968), D(17, 11, 1968), 0}, {D(1, 1, 2000), D(1, 1, 2001), 366},
      {D(1, 1, 1999), D(1, 1, 2000), 365},   {D(28, 2, 1900), D(1, 3, 1900), 2},
      {D(29, 2, 1999), D(2, 3, 1999), 1},    {D(31, 12, 65535), D(1, 1, 0), 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DaysBetween(c.from, c.to), c.days) << DateToStr(c.from) << " .. " << DateToStr(c.to);
  }
}

// Julian day number: the Julian calendar has the same every-fourth-year rule,
// so it is an independent oracle for the stepping.
int64_t JulianDayNumber(int day, int month, int year) {
  // a is 1 for January and February and 0 otherwise, which moves those months to the end of the
  // previous year, so a leap day falls last.
  const int a = (14 - month) / 12;
  const int64_t y = year + 4800 - a;
  const int m = month + 12 * a - 3;
  // (153 * m + 2) / 5 is the number of days before month m counted from March: 0 for March, 31 for
  // April, 61 for May.
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - 32083;
}

TEST(CalendarTest, DaysBetweenAgreesWithJulianDayNumbers) {
  // The fixed seed makes each run test the same 300 spans.
  uint32_t seed = 2026;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of this kind of generator repeat quickly, so they are shifted out before the
    // remainder is taken.
    return (seed >> 8) % range;
  };
  auto month_length = [](int month, int year) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && year % 4 == 0 ? 29 : lengths[month - 1];
  };
  for (int i = 0; i < 300; ++i) {
    const int y1 = 1 + static_cast<int>(next(4000));
    const int m1 = 1 + static_cast<int>(next(12));
    const int d1 = 1 + static_cast<int>(next(month_length(m1, y1)));
    // Spans run from 0 to 65535, the full range of a 16-bit count.
    const int span = static_cast<int>(next(65536));
    CalendarDate to = D(d1, m1, y1);
    for (int k = 0; k < span; ++k) NextDay(to);
    // The stepping is proved first: if it were wrong, the DaysBetween check below would compare
    // against a bad target.
    ASSERT_EQ(JulianDayNumber(to.Day, to.Month, to.Year) - JulianDayNumber(d1, m1, y1), span)
        << DateToStr(D(d1, m1, y1)) << " + " << span << " = " << DateToStr(to);
    EXPECT_EQ(DaysBetween(D(d1, m1, y1), to), span);
    CalendarDate back = to;
    for (int k = 0; k < span; ++k) PrevDay(back);
    EXPECT_TRUE(SameDate(back, D(d1, m1, y1))) << DateToStr(back);
  }
}

TEST(CalendarTest, DaysBetweenGivesNoCountForUnreachableTargets) {
  const struct {
    CalendarDate from, to;
  } cases[] = {
      {D(2, 1, 2000), D(1, 1, 2000)},   // earlier
      {D(1, 1, 2001), D(29, 2, 2001)},  // never produced by stepping
      {D(1, 1, 2000), D(31, 4, 2000)},  // day past its month
      {D(1, 1, 2000), D(5, 13, 2000)},  // no such month
      {D(1, 1, 1800), D(1, 1, 2000)},   // more than 65535 days ahead
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DaysBetween(c.from, c.to), std::nullopt)
        << DateToStr(c.from) << " .. " << DateToStr(c.to);
  }
  // The limit itself: 65535 days is still a count, and one more step gives none.
  CalendarDate start = D(1, 1, 1900);
  CalendarDate last = start;
  for (int k = 0; k < 65535; ++k) NextDay(last);
  EXPECT_EQ(DaysBetween(start, last), 65535);
  NextDay(last);
  EXPECT_EQ(DaysBetween(start, last), std::nullopt);
}

TEST(CalendarTest, DateToStrHasNoPadding) {
  EXPECT_EQ(DateToStr(D(5, 3, 2000)), "5/3/2000");
  EXPECT_EQ(DateToStr(D(17, 11, 1968)), "17/11/1968");
  EXPECT_EQ(DateToStr(D(1, 1, 0)), "1/1/0");
}

TEST(CalendarTest, TodayTakesTheHostsLocalDate) {
  hosts::VirtualHost host;
  // The host takes year, month, day, the reverse of D.
  host.SetToday({1999, 12, 31});
  pc::SetHost(&host);
  // A start unlike the expected date shows that Today sets all three fields.
  CalendarDate date = D(9, 9, 9);
  Today(date);
  EXPECT_TRUE(SameDate(date, D(31, 12, 1999)));
  // The host is a local, so its pointer is withdrawn before it goes out of scope; EXPECT above,
  // unlike ASSERT, lets a failure still reach this line.
  pc::SetHost(nullptr);
}

}  // namespace
}  // namespace kalvendo
