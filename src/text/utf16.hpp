// UTF-16, as Windows keeps text (window messages, the clipboard, file names,
// the console), to and from the UTF-8 everything else here uses. Portable,
// so the rules are tested on every build: broken UTF-8 follows utf8.hpp's
// rule (one U+FFFD a malformed byte), and a lone surrogate in UTF-16
// becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace kalvendo {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

#ifdef _WIN32
// The same with Windows' own wide strings, whose wchar_t is a UTF-16 unit.
inline std::wstring Utf8ToWide(std::string_view utf8) {
  const std::u16string wide = Utf8ToUtf16(utf8);
  return std::wstring(wide.begin(), wide.end());
}
inline std::string WideToUtf8(const wchar_t* wide) {
  return Utf16ToUtf8(reinterpret_cast<const char16_t*>(wide));
}
#endif

// Joins the UTF-16 units of typed text as they come one at a time (a
// character beyond U+FFFF comes as two): Take gives the UTF-8 of a whole
// character, or nothing while a high surrogate waits for its other half. A
// half without its partner is dropped.
class Utf16Joiner {
 public:
  std::string Take(char16_t unit);

 private:
  char16_t high_ = 0;
};

}  // namespace kalvendo
