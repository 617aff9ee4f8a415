// Shared helpers and the code page 866 table.
#include "common.hpp"

#include <algorithm>
#include <array>

namespace kalvendo {

namespace {

// Upper half of code page 866 (0x80..0xFF).
constexpr std::array<char32_t, 128> kUpper866 = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A,
    0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425,
    0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430,
    0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442,
    0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D,
    0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

// Glyphs of the control range as the PC shows them.
constexpr std::array<char32_t, 32> kControl866 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

}  // namespace

// The lead byte tells the length and each following byte carries six bits: U+0410 becomes D0 90,
// U+2500 becomes E2 94 80. The code point is not checked, so the caller must pass a valid one.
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

std::string NumberText(int32_t n) { return std::to_string(n); }

// The clamp comes before the conversion to an unsigned size, where a negative n would become a
// huge length; here it gives an empty string.
std::string RepeatChar(char ch, int n) { return std::string(std::clamp(n, 0, 255), ch); }

char32_t Cp866ToUnicode(uint8_t code) {
  // The table starts at 0x80, so code 0x80 reads entry 0, U+0410, and 0xA0 reads entry 32, U+0430.
  if (code >= 0x80) return kUpper866[code - 0x80];
  if (code == 0x7F) return 0x2302;
  if (code < 0x20) return kControl866[code];
  return code;
}

// Not a full inverse of Cp866ToUnicode: the glyphs that one gives for 0x01..0x1F and 0x7F, such as
// U+263A, are not looked up. The control codes themselves pass straight through.
int UnicodeToCp866(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (int i = 0; i < 128; ++i) {
    if (kUpper866[i] == cp) return 0x80 + i;
  }
  return -1;
}

std::string Cp866ToUtf8(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (char c : cp866) {
    // char may be signed, so without the cast the upper half would turn negative and compare as
    // below 0x80.
    const auto code = static_cast<uint8_t>(c);
    // Control characters stay themselves on a terminal (line ends, bell).
    AppendUtf8(out, code < 0x80 ? code : Cp866ToUnicode(code));
  }
  return out;
}

std::string Utf8ToCp866(std::string_view utf8) {
  std::string out;
  // Enough for any input, as each byte written uses up at least one byte read.
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    // extra is the number of continuation bytes the lead byte announces; cp starts with the lead's
    // own payload bits. For D0 90, extra is 1 and cp starts at 0x10.
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07;
    } else {
      // A stray continuation byte or a lead of 0xF8 and above: one '?' for this byte, and reading
      // resumes at the next.
      out += '?';
      ++i;
      continue;
    }
    // i + extra is the index of the character's last byte, so a character cut off by the end of
    // the text fails here.
    bool ok = i + extra < utf8.size() + 0;
    for (int k = 1; ok && k <= extra; ++k) {
      if (i + k >= utf8.size()) {
        ok = false;
        break;
      }
      const auto next = static_cast<uint8_t>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      // Each continuation byte adds six bits: 0x10 followed by 90 gives 0x410, which maps to code
      // 0x80.
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!ok) {
      out += '?';
      // Only the lead byte is skipped, so a good character after it is kept: E2 41 gives "?A".
      ++i;
      continue;
    }
    i += extra + 1;
    const int code = UnicodeToCp866(cp);
    // A well-formed character without a code gives a single '?' for all its bytes, as U+20AC does
    // for its three.
    out += code < 0 ? '?' : static_cast<char>(code);
  }
  return out;
}

}  // namespace kalvendo
