// The report for scripts: a pass's result without the screen, as the
// report's text lines or as JSON, and the keys a person would type for the
// same pass (so the screen of it can be made by the program itself).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/calendar.hpp"

namespace kalvendo {

// YYYY-MM-DD, DD/MM/YYYY or DD.MM.YYYY (day and month of one or two digits,
// the year of one to five, up to 65535), a day and month the day/month
// question takes: so 29 February of any year, as the question lets it by.
std::optional<CalendarDate> ParseDateArgument(std::string_view text);
// YYYY-MM-DD, the year of at least four digits.
std::string IsoDate(CalendarDate date);

// n being the count from the birth to the target: the report's lines as the
// screen shows them, in UTF-8, each ended.
std::string ReportText(uint16_t n, CalendarDate target);
// One JSON object on one line: the dates, the count, each cycle's day, state
// and height, and the chart's 41 days.
std::string ReportJson(CalendarDate birth, CalendarDate target, uint16_t n);

// The program counts with its own calendar, a leap day in every fourth year
// (1900 and 2100 too), which is the Gregorian one from 1 March 1900 to 28
// February 2100. For dates beyond that the Gregorian calendar may count n
// days differently, or not know a date: then a line saying so (ended), for
// standard error; else nothing.
std::string GregorianNote(CalendarDate birth, CalendarDate target, uint16_t n);

// The keys, in code page 866, that answer the questions of a pass for the
// birth and the target: the year and day/month of birth, then y for today,
// else n, the target's day/month and its year.
std::string PassKeys(CalendarDate birth, CalendarDate target, bool target_is_today);

}  // namespace kalvendo
