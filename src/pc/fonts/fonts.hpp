// Glyph tables generated at build time from Debian's font packages (see the
// README for their sources and notices).
#pragma once

#include <cstdint>

namespace kalvendo::pc::fonts {

// Cells by code page 866 code; in each row the top bit is the leftmost pixel.
extern const uint8_t kCell16[256][16];
extern const uint8_t kCell8[256][8];

// Stroked glyphs for the printable ASCII range 32..126, in the font's own
// units: x grows right, y grows down, y = 0 is the baseline, capitals reach
// up to about -21. A point with x == kPenUp lifts the pen.
constexpr int8_t kPenUp = -128;

struct StrokePoint {
  int8_t x, y;
};

struct StrokeGlyph {
  int8_t left;     // left edge, relative to the glyph's own origin
  int8_t right;    // right edge; the advance is right - left
  uint16_t first;  // index of the first point in kStrokePoints
  uint16_t count;
};

constexpr int kStrokeFirst = 32;
constexpr int kStrokeLast = 126;
extern const StrokeGlyph kStrokeGlyphs[kStrokeLast - kStrokeFirst + 1];
extern const StrokePoint kStrokePoints[];

}  // namespace kalvendo::pc::fonts
