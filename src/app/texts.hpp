// The program's words in the languages it speaks: one table per language,
// Russian by default. Only the questions and the report change with the
// language; the banner, the graphics start-up messages and the end-of-pass
// prompt are English in both, and y/n and н/т answer in both.
#pragma once

#include <optional>
#include <string_view>

namespace kalvendo {

enum class Language { kRussian, kEnglish };

// The texts are UTF-8 here; the console shows them in code page 866.
struct Texts {
  // A text written around a date: before, the date, after.
  struct AroundDate {
    const char* before;
    const char* after;
  };
  const char* birth_year_question;
  const char* birth_date_question;
  const char* today_question;
  const char* target_date_question;
  const char* target_year_question;
  // Written after the count: for 1, and for every other count.
  const char* day_since_birth;
  const char* days_since_birth;
  const char* state_on;  // written before the target date and ":"
  // Per cycle, in the report's order: physical, emotional, intellectual; in
  // the upper half of the cycle, and in the lower.
  const char* high[3];
  const char* low[3];
  // Why a target cannot be counted from the birth date.
  AroundDate no_such_target;
  AroundDate before_birth;
  AroundDate too_far;
  // 1 March after a birth on 29 February of a year not divisible by 4, which
  // the calendar steps to 2 March: before the target, between it and the
  // birth, after the birth.
  struct {
    const char* before;
    const char* between;
    const char* after;
  } skipped_day;
};

// "ru" or "en", the codes --lang takes.
std::optional<Language> ParseLanguage(std::string_view code);
void SetLanguage(Language language);
// The current language's table.
const Texts& Words();

}  // namespace kalvendo
