// Code page 866, the text every console string is made of, and its
// conversions to and from Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvendo {

// Unicode code point of a code page 866 character.
char32_t Cp866ToUnicode(uint8_t code);
// Code page 866 code of a code point, or -1 when it has none.
int UnicodeToCp866(char32_t code_point);

std::string Cp866ToUtf8(std::string_view cp866);
// Characters without a code page 866 form (and malformed bytes) become '?'.
std::string Utf8ToCp866(std::string_view utf8);

// Russian texts are written in UTF-8 in the sources; the program stores and
// shows them in code page 866.
inline std::string Cp866(std::string_view utf8) { return Utf8ToCp866(utf8); }

}  // namespace kalvendo
