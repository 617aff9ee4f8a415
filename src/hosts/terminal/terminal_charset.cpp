// The byte tables are made once through iconv: all five sets have one byte
// a character.
#include "hosts/terminal/terminal_charset.hpp"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "text/utf8.hpp"

namespace kalvendo::hosts {

// Converts terminal text between UTF-8 and a single-byte Cyrillic set. FromLocale picks the set
// and fills both tables; afterwards ToUtf8 looks up unicode_ by byte and FromUtf8 looks up byte_
// by code point, with no further iconv calls. Both pass ASCII bytes through untouched, which keeps
// escape sequences intact.
std::unique_ptr<TerminalCharset> TerminalCharset::FromLocale() {
  // A separate locale object leaves the process's global locale unchanged.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return nullptr;
  // Copied into a string because the returned pointer may not outlive the locale freed next.
  const std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  // (glibc names CP866 IBM866.)
  static constexpr const char* kCyrillic[] = {"KOI8-R", "KOI8-U", "CP1251",
                                              "CP866",  "IBM866", "ISO-8859-5"};
  bool known = false;
  for (const char* name : kCyrillic) known = known || strcasecmp(codeset.c_str(), name) == 0;
  if (!known) return nullptr;
  // Naming the byte order keeps iconv from writing a byte order mark, which would fill the four
  // bytes of out.
  iconv_t to_unicode = iconv_open("UTF-32LE", codeset.c_str());
  if (to_unicode == reinterpret_cast<iconv_t>(-1)) return nullptr;
  auto charset = std::make_unique<TerminalCharset>();
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char32_t out = 0;
    char* in_at = &in;
    size_t in_left = 1, out_left = sizeof out;
    char* out_at = reinterpret_cast<char*>(&out);
    if (iconv(to_unicode, &in_at, &in_left, &out_at, &out_left) != static_cast<size_t>(-1) &&
        out_left == 0) {
      charset->unicode_[b] = out;
      // A high byte that maps to an ASCII character stays out of the reverse table, and emplace
      // keeps the first byte found for a character.
      if (out >= 0x80 || b < 0x80) charset->byte_.emplace(out, static_cast<char>(b));
    }
    // Resets the converter, so a failed byte cannot affect the next one.
    iconv(to_unicode, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(to_unicode);
  return charset;
}

std::string TerminalCharset::FromUtf8(std::string_view utf8) const {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    if (static_cast<uint8_t>(utf8[at]) < 0x80) {
      out += utf8[at++];
      continue;
    }
    const Utf8Char ch = DecodeUtf8Char(utf8.substr(at));
    at += ch.length;
    const auto found = byte_.find(ch.code_point);
    // A character the set does not have shows as a blank.
    out += found != byte_.end() ? found->second : ' ';
  }
  return out;
}

std::string TerminalCharset::ToUtf8(std::string_view bytes) const {
  std::string out;
  for (const char c : bytes) {
    // Zero marks a byte that iconv did not convert; from 0x80 up such a byte is dropped.
    const char32_t u = unicode_[static_cast<uint8_t>(c)];
    if (static_cast<uint8_t>(c) < 0x80) {
      out += c;
    } else if (u != 0) {
      AppendUtf8(out, u);
    }
  }
  return out;
}

}  // namespace kalvendo::hosts
