// The tables of the program's words.
#include "app/texts.hpp"

namespace kalvendo {

namespace {

// The values fill Texts by position, so their order must match its fields in both tables; two
// swapped strings would still compile. The blanks at the ends of the fragments separate them from
// the count or date beside them.
constexpr Texts kRussian = {
    "Введите год своего рождения: ",
    "Введите дату своего рождения [день/месяц]: ",
    "Делать расчет на текущую дату [y/n] ?",
    "Дата [день/месяц]: ",
    "Год: ",
    " дней со дня рождения",
    " дней со дня рождения",
    "Ваше состояние на ",
    {"- физический подъем", "- эмоциональный подъем", "- интеллектуальный подъем"},
    {"- физический спад", "- эмоциональный спад", "- интеллектуальный спад"},
    {"Даты ", " не существует"},
    {"Дата ", " раньше даты рождения"},
    {"Дата ", " позже даты рождения более чем на 65535 дней"},
    {"Дата ", " не считается: за ", " следует 2 марта"},
};

constexpr Texts kEnglish = {
    "Enter your year of birth: ",
    "Enter your birthday [day/month]: ",
    "Calculate for today's date [y/n]?",
    "Date [day/month]: ",
    "Year: ",
    " day since birth",
    " days since birth",
    "Your biorhythms on ",
    {"- physical high", "- emotional high", "- intellectual high"},
    {"- physical low", "- emotional low", "- intellectual low"},
    {"The date ", " does not exist"},
    {"The date ", " is before the date of birth"},
    {"The date ", " is more than 65535 days after the date of birth"},
    {"The date ", " is not counted: the day after ", " is 2 March"},
};

// One setting for the whole process, pointing at one of the two constant tables, so it is never
// null.
const Texts* current = &kRussian;

}  // namespace

std::optional<Language> ParseLanguage(std::string_view code) {
  // The match is exact: "RU" or an empty code gives nullopt, and the caller decides what follows.
  if (code == "ru") return Language::kRussian;
  if (code == "en") return Language::kEnglish;
  return std::nullopt;
}

void SetLanguage(Language language) {
  current = language == Language::kEnglish ? &kEnglish : &kRussian;
}

// A reference kept from here stays on its table and doesn't follow a later SetLanguage.
const Texts& Words() { return *current; }

}  // namespace kalvendo
