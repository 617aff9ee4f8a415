// An independent statement of the integer rules the dialogue reads numbers
// by, built on strtoull, for the fuzz targets to hold ParseInteger to:
// optional blanks (code 32 only), an optional sign, then decimal digits, or
// "$" and hex digits, and nothing else. Decimal must fit in signed 32 bits;
// hex may use all 32 bits, read as signed and negated after a "-".
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace kalvendo::fuzz {

inline std::optional<int32_t> ReferenceInteger(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  const std::string digits(text.substr(i));
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    const bool ok = hex ? (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')
                        : c >= '0' && c <= '9';
    if (!ok) return std::nullopt;
  }
  errno = 0;
  const unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  if (errno == ERANGE) return std::nullopt;
  if (hex) {
    if (magnitude > 0xFFFFFFFFull) return std::nullopt;
    const auto value = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(magnitude)));
    // Negating INT32_MIN gives itself, as 32-bit arithmetic does.
    return static_cast<int32_t>(static_cast<uint32_t>(negative ? -value : value));
  }
  if (magnitude > 0x80000000ull) return std::nullopt;
  const long long value =
      negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace kalvendo::fuzz
