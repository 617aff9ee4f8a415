// The locale's character set on the terminal, where it is not UTF-8 but can
// show Cyrillic (KOI8-R, KOI8-U, CP1251, CP866 or IBM866, ISO-8859-5): text
// converted both ways through iconv. Escape sequences are ASCII in all of
// them.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace kalvendo::hosts {

class TerminalCharset {
 public:
  // The locale's (LC_ALL, LC_CTYPE, LANG) set if it is one of those; null
  // for UTF-8 and any other (UTF-8 is used then).
  static std::unique_ptr<TerminalCharset> FromLocale();
  std::string FromUtf8(std::string_view utf8) const;
  std::string ToUtf8(std::string_view bytes) const;

 private:
  std::array<char32_t, 256> unicode_{};  // of each byte; 0 when none
  std::map<char32_t, char> byte_;
};

}  // namespace kalvendo::hosts
