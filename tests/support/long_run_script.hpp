// Long scripted runs: many passes of random answers, valid and not, typed
// into one run of the program, with what each pass's report must say worked
// out independently of the program's date stepping. Shared by the long-run
// test and the memory benchmark.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/virtual_host.hpp"
#include "text/cp866.hpp"

namespace kalvendo::testing {

// A date as typed: Day and Month valid for some year, so 29/2 may fall in a
// common year.
struct TypedDate {
  int day, month, year;
};

inline bool IsLeap(int year) { return year % 4 == 0; }

inline bool IsReal(TypedDate d) {
  static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return d.day <= (d.month == 2 && IsLeap(d.year) ? 29 : kLengths[d.month - 1]);
}

// Days of the 65536-year cycle the 16-bit year runs through (every fourth
// year a leap year, year 0 included).
constexpr int64_t kCycleDays = 65536LL * 365 + 65536 / 4;

// Days from 1/1/0 to a real date.
inline int64_t Ordinal(TypedDate d) {
  static const int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int64_t y = d.year;
  return y * 365 + (y + 3) / 4 + kBefore[d.month - 1] + (d.month > 2 && IsLeap(d.year)) + d.day - 1;
}

inline TypedDate FromOrdinal(int64_t n) {
  n = ((n % kCycleDays) + kCycleDays) % kCycleDays;
  int year = static_cast<int>(n / 1461 * 4);
  n %= 1461;
  for (;;) {
    const int length = IsLeap(year) ? 366 : 365;
    if (n < length) break;
    n -= length;
    ++year;
  }
  static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 1;
  for (;; ++month) {
    const int length = month == 2 && IsLeap(year) ? 29 : kLengths[month - 1];
    if (n < length) break;
    n -= length;
  }
  return {static_cast<int>(n) + 1, month, year};
}

inline std::string DateText(TypedDate d) {
  return std::to_string(d.day) + "/" + std::to_string(d.month) + "/" + std::to_string(d.year);
}

// Days stepped one at a time from birth to target, the 16-bit year wrapping
// from 65535 to 0; none when the target is not met within 65535 steps. A
// day past its month's end steps into the next month by the excess, so
// 29/2 of a common year is followed by 2/3 and is itself never stepped onto.
inline std::optional<int64_t> SteppedDays(TypedDate birth, TypedDate target) {
  if (birth.day == target.day && birth.month == target.month && birth.year == target.year) return 0;
  int64_t extra = 0;
  if (!IsReal(birth)) {
    birth = {2, 3, birth.year};
    extra = 1;
  }
  if (!IsReal(target)) return std::nullopt;
  const int64_t days = (Ordinal(target) - Ordinal(birth) + kCycleDays) % kCycleDays + extra;
  if (days > 65535) return std::nullopt;
  return days;
}

// The one line a pass shows when the target is not counted, each line with
// the whole of when it is shown: a target that does not exist is never
// stepped onto; a real one before the birth lies behind the walk; a birth
// that does not exist (29 February of a common year) names itself when the
// target is real and not before it; and for two real dates, the distance.
inline std::string UncountedLine(TypedDate birth, TypedDate target) {
  const bool target_real = IsReal(target);
  // Ordinal() puts 29/2 of a common year where 1/3 is: 28/2 lies before
  // such a birth, 1/3 does not.
  const bool behind = target_real && Ordinal(target) < Ordinal(birth);
  // The 1/3 that the count steps over from such a birth.
  const bool skipped = !IsReal(birth) && Ordinal(target) == Ordinal(birth);
  const struct {
    bool shown;
    std::string line;
  } lines[] = {
      {!target_real, "Даты " + DateText(target) + " не существует"},
      {behind, "Дата " + DateText(target) + " раньше даты рождения"},
      {target_real && !behind && skipped,
       "Дата " + DateText(target) + " не считается: за " + DateText(birth) + " следует 2 марта"},
      {target_real && !behind && !skipped,
       "Дата " + DateText(target) + " позже даты рождения более чем на 65535 дней"},
  };
  for (const auto& l : lines)
    if (l.shown) return Cp866(l.line);
  return {};
}

// The report lines (code page 866) a pass from birth to target shows. Each
// cycle rises while the count's remainder is below its threshold: not the
// half period, which 23 and 33 have none of, but 11, 14 and 16.
inline std::vector<std::string> ExpectedReport(TypedDate birth, TypedDate target) {
  const std::optional<int64_t> days = SteppedDays(birth, target);
  if (!days) return {UncountedLine(birth, target)};
  const int64_t n = *days;
  std::vector<std::string> lines = {std::to_string(n) + Cp866(" дней со дня рождения"),
                                    Cp866("Ваше состояние на ") + DateText(target) + ":"};
  const struct {
    const char* name;
    int period, rising_below;
  } cycles[] = {{"физический", 23, 11}, {"эмоциональный", 28, 14}, {"интеллектуальный", 33, 16}};
  for (const auto& cycle : cycles) {
    const bool rising = n % cycle.period < cycle.rising_below;
    lines.push_back(Cp866(std::string("- ") + cycle.name + (rising ? " подъем" : " спад")));
  }
  return lines;
}

struct ScriptedPass {
  TypedDate birth, target;
  std::vector<std::string> report;
  // Events scripted before the key that ends this pass.
  size_t end_key_event = 0;
};

// Writes random passes into a virtual host: years and dates typed in every
// accepted form, typos and rejected answers before them, keys the yes/no
// question ignores, targets today, near and far, before the birth and on
// 29 February of common years, and any key but Esc at the end-of-pass
// prompt. The last pass ends with Esc.
class LongRunScript {
 public:
  LongRunScript(hosts::VirtualHost& host, uint32_t seed, TypedDate today)
      : host_(host), random_(seed), today_(today) {}

  std::vector<ScriptedPass> Passes(int count) {
    std::vector<ScriptedPass> passes;
    passes.reserve(count);
    for (int i = 0; i < count; ++i) passes.push_back(Pass(i + 1 == count));
    return passes;
  }

  // Scripts one more pass; `last` ends it with Esc.
  ScriptedPass Pass(bool last) {
    ScriptedPass pass;
    pass.birth = RandomDate(RandomYear());
    TypeYear(pass.birth.year);
    TypeDayMonth(pass.birth.day, pass.birth.month);
    AnswerTarget(pass);
    pass.report = ExpectedReport(pass.birth, pass.target);
    EndPass(pass, last);
    return pass;
  }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  bool Chance(int percent) { return Uniform(0, 99) < percent; }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Uniform(0, N - 1)];
  }

  void Key(uint8_t code) {
    host_.Key(code);
    ++events_;
  }
  void Extended(uint8_t scan) {
    host_.Extended(scan);
    ++events_;
  }
  void Type(const std::string& cp866) {
    host_.Type(cp866);
    events_ += cp866.size();
  }

  // Corrections a person makes before the real answer: a slip rubbed out
  // with Backspace, or a whole line wiped with Esc.
  void Slip() {
    if (Chance(10)) {
      static const char* const kSlips[] = {"x", "19", "ab"};
      const std::string slip = Pick(kSlips);
      Type(slip);
      for (size_t i = 0; i < slip.size(); ++i) Key(8);
    } else if (Chance(5)) {
      Type("oops");
      Key(27);
    }
  }

  void TypeYear(int year) {
    // Lines the year field turns down (wiped, asked again) or skips (empty).
    static const char* const kRejected[] = {"19x5", "abc",         "$",          "-",
                                            "+",    "99999999999", "$1FFFFFFFF", "1975x junk",
                                            "$G",   "2147483648"};
    while (Chance(15)) {
      Type(Chance(70) ? std::string(Pick(kRejected)) + "\r"
                      : std::string(Uniform(0, 3), ' ') + "\r");
    }
    Slip();
    std::string text;
    switch (Uniform(0, 9)) {
      case 0: {
        char hex[16];
        std::snprintf(hex, sizeof hex, Chance(50) ? "$%X" : "$%x", year);
        text = hex;
        break;
      }
      case 1:
        text = std::to_string(year - 65536);
        break;  // the low 16 bits are the year
      case 2:
        text = std::to_string(year + 65536 * Uniform(1, 3));
        break;
      case 3:
        text = "+" + std::to_string(year);
        break;
      case 4:
        text = "000" + std::to_string(year);
        break;
      default:
        text = std::to_string(year);
        break;
    }
    if (Chance(10)) text = std::string(Uniform(1, 3), ' ') + text;
    static const char* const kTails[] = {" junk", "  1999", " x y z"};
    if (Chance(10)) text += Pick(kTails);  // the rest of the line is dropped
    Type(text + "\r");
  }

  void TypeDayMonth(int day, int month) {
    // Fields turned down: impossible pairs, no slash, no number, a year too.
    static const char* const kRejected[] = {"30/2",     "31/4", "0/5", "13/13", "1/0", "32/1",
                                            "1/1/2000", "abc",  "",    "5",     "/",   "x/1"};
    while (Chance(15)) Type(std::string(Pick(kRejected)) + "\r");
    Slip();
    std::string text = std::to_string(day) + "/" + std::to_string(month);
    if (Chance(10)) {
      text = (day < 10 ? "0" : "") + std::to_string(day) + "/" + (month < 10 ? "0" : "") +
             std::to_string(month);
    } else if (Chance(5) && text.size() < 5) {
      text = " " + text;
    }
    // Only the first five characters count.
    static const char* const kTails[] = {"xyz", "/2000", " !"};
    if (text.size() == 5 && Chance(20)) text += Pick(kTails);
    Type(text + "\r");
  }

  int RandomYear() {
    switch (Uniform(0, 4)) {
      case 0:
        return Uniform(0, 100);
      case 1:
        return Uniform(65436, 65535);
      case 2:
        return Uniform(0, 65535);
      default:
        return Uniform(1900, 2026);
    }
  }

  TypedDate RandomDate(int year) {
    static const int kLongest[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Chance(8)) return {29, 2, year};
    const int month = Uniform(1, 12);
    return {Uniform(1, kLongest[month - 1]), month, year};
  }

  TypedDate RandomTarget(TypedDate birth) {
    const TypedDate base = IsReal(birth) ? birth : TypedDate{2, 3, birth.year};
    // Mostly countable targets: one that is not met costs the program a
    // walk of 65535 days, twice.
    switch (Uniform(0, 9)) {
      case 0: {  // the edges of the countable span
        static const int64_t kOffsets[] = {0, 1, 19, 20, 21, 65534, 65535, 65536, -1, -20};
        return FromOrdinal(Ordinal(base) + Pick(kOffsets));
      }
      case 1:
        return FromOrdinal(Ordinal(base) + Uniform(0, 65535));
      case 2: {  // 29 February of a common year near the birth
        int year = (birth.year + Uniform(-3, 3) + 65536) % 65536;
        if (IsLeap(year)) year = (year + 1) % 65536;
        return {29, 2, year};
      }
      case 3:
        return RandomDate((birth.year + Uniform(180, 400)) % 65536);  // far ahead
      case 4:
        return RandomDate(RandomYear());
      default:
        return FromOrdinal(Ordinal(base) + Uniform(-400, 20000));
    }
  }

  void AnswerTarget(ScriptedPass& pass) {
    // Keys the yes/no question drops: a blank, a letter, a digit, Up, F1.
    while (Chance(20)) {
      switch (Uniform(0, 4)) {
        case 0:
          Key(' ');
          break;
        case 1:
          Key('x');
          break;
        case 2:
          Key('5');
          break;
        case 3:
          Extended(72);
          break;
        default:
          Extended(59);
          break;
      }
    }
    if (Chance(30)) {
      static const uint8_t kYes[] = {'y', 'Y', 13, 141, 173};  // also Н, н
      Key(Pick(kYes));
      pass.target = today_;
    } else {
      static const uint8_t kNo[] = {'n', 'N', 27, 146, 226};  // also Т, т
      Key(Pick(kNo));
      pass.target = RandomTarget(pass.birth);
      TypeDayMonth(pass.target.day, pass.target.month);
      TypeYear(pass.target.year);
    }
  }

  void EndPass(ScriptedPass& pass, bool last) {
    // Sometimes the prompt blinks a while before the key.
    if (Chance(20)) host_.Pause(Uniform(1, 1000));
    pass.end_key_event = events_;
    if (last) {
      Key(27);
    } else {
      switch (Uniform(0, 4)) {
        case 0:
          Key(13);
          break;
        case 1:
          Key(' ');
          break;
        case 2: {
          static const uint8_t kFunctionKeys[] = {59, 60,  64,
                                                  68, 133, 134};  // F1, F2, F6, F10, F11, F12
          Extended(Pick(kFunctionKeys));
          break;
        }
        case 3:
          Key('q');
          break;
        default: {
          static const uint8_t kOthers[] = {'1', 8, 9, 127};
          Key(Pick(kOthers));
          break;
        }
      }
      // Typing ahead of the next pass starts after the key, so the keys of
      // one pass are never all waiting in the key buffer at once.
      host_.Pause(300);
    }
  }

  hosts::VirtualHost& host_;
  std::mt19937 random_;
  TypedDate today_;
  size_t events_ = 0;
};

}  // namespace kalvendo::testing
