// The one UTF-8 decoder, used by the program, every back end and the font
// converter. One rule for malformed input: a byte that does not begin a
// well-formed sequence (a stray continuation byte, a lead byte without all
// its continuation bytes, an overlong form, a surrogate, a code point above
// U+10FFFF, the bytes 0xF8..0xFF) is one malformed byte: it decodes as
// U+FFFD and decoding goes on at the next byte. Callers then turn U+FFFD
// into what suits them ('?' in code page 866 text, nothing as a key).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalvendo {

constexpr char32_t kReplacement = 0xFFFD;

struct Utf8Char {
  char32_t code_point;
  size_t length;  // bytes taken, at least 1
  bool valid;     // false for a malformed byte (code_point is kReplacement)
};

// The character at the front of a non-empty text.
Utf8Char DecodeUtf8Char(std::string_view utf8);
// Every character of the text.
std::u32string DecodeUtf8(std::string_view utf8);
// How many bytes at the end of the text begin a character that more bytes
// could still complete (0..3): what a reader of a stream holds back.
size_t Utf8CutOff(std::string_view utf8);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code_point);

}  // namespace kalvendo
