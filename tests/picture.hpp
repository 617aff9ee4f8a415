// A surface as text, for pixel-exact comparisons that read like the picture.
#pragma once

#include <string>

#include "pc/surface.hpp"

namespace kalvendo::pc {

// '.' for colour 0, a hex digit for the others, one line per row.
inline std::string Picture(const Surface& surface) {
  std::string text;
  for (int y = 0; y < surface.Height(); ++y) {
    for (int x = 0; x < surface.Width(); ++x) {
      const uint8_t c = surface.At(x, y);
      text += c == 0 ? '.' : "0123456789ABCDEF"[c];
    }
    text += '\n';
  }
  return text;
}

}  // namespace kalvendo::pc
