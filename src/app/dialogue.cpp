// Keyboard dialogue module.
#include "app/dialogue.hpp"

#include <string>

#include "pc/crt.hpp"
#include "pc/keys.hpp"
#include "pc/runtime.hpp"
#include "text/cp866.hpp"
#include "text/strings.hpp"

namespace kalvendo {

using namespace pc;

namespace {

constexpr int kFieldWidth = 10;
constexpr size_t kSignificantChars = 5;
constexpr size_t kMaxNumberToken = 32;

// Where the current yes/no question began.
uint8_t question_x = 1;
uint8_t question_y = 1;

// The key and the letters (UTF-8) as code page 866 keys.
KeySet MakeSet(uint8_t key, std::string_view letters) {
  KeySet set;
  set.set(key);
  for (const char letter : Cp866(letters)) set.set(static_cast<uint8_t>(letter));
  return set;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Blanks a rejected answer of typed_length characters typed at the field and
// puts the cursor back at the field. When the answer's line end scrolled the
// window, the field has moved up with it.
void WipeAnswer(int field_x, int& field_y, size_t typed_length) {
  const int width = WindMax().x - WindMin().x + 1;
  const int rows_used = (field_x - 1 + static_cast<int>(typed_length)) / width + 1;
  const int scrolled = field_y + rows_used - WhereY();
  if (scrolled > 0) field_y -= scrolled;
  if (field_y < 1) field_y = 1;
  GotoXY(field_x, field_y);
  ConWrite(RepeatChar(' ', static_cast<int>(typed_length)));
  GotoXY(field_x, field_y);
}

}  // namespace

// Enter or Y for yes, Esc or N for no: either case, and the letters on
// those keys of a Russian layout too.
const KeySet& YesNoKeys() {
  static const KeySet keys = YesKeys() | MakeSet(kEsc, "NnТт");
  return keys;
}

const KeySet& YesKeys() {
  static const KeySet keys = MakeSet(kEnter, "YyНн");
  return keys;
}

uint8_t WaitKeyInSet(const KeySet& keys) {
  for (;;) {
    const uint8_t ch = ReadKey();
    IoCheck();
    if (keys.test(ch)) return ch;
  }
}

bool AskYesNo(std::string_view prompt) {
  question_x = static_cast<uint8_t>(WhereX());
  question_y = static_cast<uint8_t>(WhereY());
  ConWrite(prompt);
  const uint8_t ch = WaitKeyInSet(YesNoKeys());
  const bool yes = YesKeys().test(ch);
  GotoXY(question_x, question_y);
  ConWrite(RepeatChar(' ', static_cast<int>(prompt.size())));
  ConWriteLn();
  GotoXY(question_x, question_y);
  return yes;
}

ParsedInteger ParseInteger(std::string_view text) {
  const int length = static_cast<int>(text.size());
  int i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const bool hex = i < length && text[i] == '$';
  if (hex) ++i;
  const int digits_start = i;
  uint64_t magnitude = 0;
  for (; i < length; ++i) {
    const int digit =
        hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) return {0, i + 1};
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    if (magnitude > limit) return {0, i + 1};
  }
  if (i == digits_start) return {0, length + 1};  // nothing to read a number from
  uint32_t bits = static_cast<uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  return {static_cast<int32_t>(bits), 0};
}

bool IsValidDayMonth(int day, int month) {
  // The year is not known yet: 29/2 passes.
  return day >= 1 && day <= MostDaysInMonth(month);
}

void ReadDayMonth(CalendarDate& date) {
  const int field_x = WhereX();
  int field_y = WhereY();
  for (;;) {
    GotoXY(field_x, field_y);
    ConWrite(RepeatChar(' ', kFieldWidth));
    GotoXY(field_x, field_y);
    const std::string line = ConReadLine();
    const std::string text = line.substr(0, kSignificantChars);
    // '.' is what the '/' key gives on a Russian layout, and how Russian
    // dates are written.
    const size_t separator = text.find_first_of("/.");
    const std::string day_text =
        separator == std::string::npos ? std::string() : text.substr(0, separator);
    const std::string month_text =
        separator == std::string::npos ? text : text.substr(separator + 1);
    const ParsedInteger day = ParseInteger(day_text);
    const ParsedInteger month = ParseInteger(month_text);
    date.Day = static_cast<uint8_t>(day.value);
    date.Month = static_cast<uint8_t>(month.value);
    if (day.error_position == 0 && month.error_position == 0 &&
        IsValidDayMonth(date.Day, date.Month)) {
      return;
    }
    WipeAnswer(field_x, field_y, line.size());
  }
}

uint16_t ReadYear() {
  int field_x = WhereX();
  int field_y = WhereY();
  for (;;) {
    const std::string line = ConReadLine();
    size_t start = 0;
    while (start < line.size() && static_cast<uint8_t>(line[start]) <= ' ') ++start;
    if (start == line.size()) {
      // An empty line: keep waiting, on the next line.
      field_x = WhereX();
      field_y = WhereY();
      continue;
    }
    size_t end = start;
    while (end < line.size() && static_cast<uint8_t>(line[end]) > ' ' &&
           end - start < kMaxNumberToken)
      ++end;
    const ParsedInteger year = ParseInteger(std::string_view(line).substr(start, end - start));
    if (year.error_position == 0) return static_cast<uint16_t>(year.value);
    WipeAnswer(field_x, field_y, line.size());
  }
}

}  // namespace kalvendo
