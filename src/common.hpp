// Shared helpers: number text, repeated characters, and the code page 866
// text that every console string is made of.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvendo {

// Decimal text with no leading blanks or zeros, "-" for negatives.
std::string NumberText(int32_t n);
// n copies of ch; n is clamped to 0..255 as a console string allows.
std::string RepeatChar(char ch, int n);

// Unicode code point of a code page 866 character.
char32_t Cp866ToUnicode(uint8_t code);
// Code page 866 code of a code point, or -1 when it has none.
int UnicodeToCp866(char32_t code_point);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code_point);
std::string Cp866ToUtf8(std::string_view cp866);
// Characters without a code page 866 form (and broken UTF-8) become '?'.
std::string Utf8ToCp866(std::string_view utf8);

// Russian texts are written in UTF-8 in the sources; the program stores and
// shows them in code page 866.
inline std::string Cp866(std::string_view utf8) { return Utf8ToCp866(utf8); }

}  // namespace kalvendo
