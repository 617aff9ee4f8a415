// The keyboard dialogue: a key-filtered yes/no question that wipes itself,
// and entry fields for a day/month pair and a year that ask again at the
// same place until the answer is valid.
#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>

#include "app/calendar.hpp"

namespace kalvendo {

using KeySet = std::bitset<256>;

// Enter, Esc, N, Y, n, y and the Russian layout's Н, Т, н, т.
const KeySet& YesNoKeys();
// Enter, Y, y, Н, н.
const KeySet& YesKeys();

// Reads keys without echo until one is in the set; others are dropped.
uint8_t WaitKeyInSet(const KeySet& keys);
// Writes the prompt, waits for an answer key, then wipes the prompt and puts
// the cursor back where it began.
bool AskYesNo(std::string_view prompt);

struct ParsedInteger {
  int32_t value = 0;
  int error_position = 0;  // 1-based; 0 means the text parsed
};
// Optional leading blanks and sign, then decimal digits or "$" and hex
// digits, and nothing else; decimal within 32-bit signed, hex any 32 bits.
ParsedInteger ParseInteger(std::string_view text);

bool IsValidDayMonth(int day, int month);
// Reads "day/month" (or "day.month") at the cursor until the pair is valid;
// a rejected line is wiped whole. Year is untouched.
void ReadDayMonth(CalendarDate& date);
// Reads a year at the cursor: blanks and empty lines before it are skipped,
// the rest of the line after it discarded, a number that does not parse is
// wiped and asked again. The low 16 bits are the year.
uint16_t ReadYear();

}  // namespace kalvendo
