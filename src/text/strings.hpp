// The console string helpers: number text and repeated characters.
#pragma once

#include <cstdint>
#include <string>

namespace kalvendo {

// Decimal text with no leading blanks or zeros, "-" for negatives.
std::string NumberText(int32_t n);
// n copies of ch; n is clamped to 0..255 as a console string allows.
std::string RepeatChar(char ch, int n);

}  // namespace kalvendo
