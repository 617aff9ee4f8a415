// UTF-8 decoding and encoding; see utf8.hpp for the rule on malformed input.
#include "text/utf8.hpp"

#include <cstdint>

namespace kalvendo {

namespace {

// The length a lead byte announces, 0 for a byte that cannot lead.
size_t SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;  // continuation bytes, overlong leads 0xC0/0xC1, 0xF5..0xFF
}

// The range the second byte must fall in: narrower after the leads whose
// other seconds would give overlong forms, surrogates or too large values.
bool SecondByteFits(uint8_t lead, uint8_t second) {
  switch (lead) {
    case 0xE0:
      return second >= 0xA0 && second <= 0xBF;
    case 0xED:
      return second >= 0x80 && second <= 0x9F;
    case 0xF0:
      return second >= 0x90 && second <= 0xBF;
    case 0xF4:
      return second >= 0x80 && second <= 0x8F;
    default:
      return (second & 0xC0) == 0x80;
  }
}

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Utf8Char DecodeUtf8Char(std::string_view utf8) {
  const auto lead = static_cast<uint8_t>(utf8[0]);
  const size_t length = SequenceLength(lead);
  constexpr Utf8Char kBad{kReplacement, 1, false};
  if (length == 0 || length > utf8.size()) return kBad;
  if (length == 1) return {lead, 1, true};
  if (!SecondByteFits(lead, static_cast<uint8_t>(utf8[1]))) return kBad;
  char32_t code_point = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<uint8_t>(utf8[k]);
    if (!IsContinuation(byte)) return kBad;
    code_point = code_point << 6 | (byte & 0x3F);
  }
  return {code_point, length, true};
}

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  while (!utf8.empty()) {
    const Utf8Char next = DecodeUtf8Char(utf8);
    out += next.code_point;
    utf8.remove_prefix(next.length);
  }
  return out;
}

size_t Utf8CutOff(std::string_view utf8) {
  for (size_t back = 1; back <= 3 && back <= utf8.size(); ++back) {
    const std::string_view tail = utf8.substr(utf8.size() - back);
    const auto lead = static_cast<uint8_t>(tail[0]);
    if (IsContinuation(lead)) continue;  // look further back for the lead
    const size_t length = SequenceLength(lead);
    if (length <= back) return 0;
    // Only a prefix that is well formed so far can still be completed.
    if (back >= 2 && !SecondByteFits(lead, static_cast<uint8_t>(tail[1]))) return 0;
    return back;
  }
  return 0;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace kalvendo
