// UTF-8 <-> UTF-16; see utf16.hpp.
#include "text/utf16.hpp"

#include "text/utf8.hpp"

namespace kalvendo {

namespace {

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // One unit a byte is always enough: a malformed byte gives one unit, and a four-byte character
  // only two.
  out.reserve(utf8.size());
  for (const char32_t cp : DecodeUtf8(utf8)) {
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      // U+1F600 less 0x10000 is 0xF600: its top bits 0x3D give 0xD83D, its low ten bits 0x200 give
      // 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    if (IsHigh(unit) && i + 1 < utf16.size() && IsLow(utf16[i + 1])) {
      AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (IsHigh(unit) || IsLow(unit)) {
      // Only this unit is consumed, so 0xD83D 0x0041 gives U+FFFD and then "A".
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::string Utf16Joiner::Take(char16_t unit) {
  if (IsHigh(unit)) {
    // A second high in a row replaces the first.
    high_ = unit;
    return {};
  }
  const char16_t high = high_;
  // Cleared whatever the unit is, so an old high cannot pair with a low that comes after other
  // text.
  high_ = 0;
  if (IsLow(unit)) {
    if (high == 0) return {};
    const char16_t pair[2] = {high, unit};
    return Utf16ToUtf8(std::u16string_view(pair, 2));
  }
  return Utf16ToUtf8(std::u16string_view(&unit, 1));
}

}  // namespace kalvendo
