// What a back end is given to show: the picture, the console's character
// grid with its attributes, and the texts drawn in the graphics fonts with
// their boxes. A back end sees the screen only through a Frame; the ones
// that show text as text (the terminal, the clipboard) read the grid and
// the texts, the others only the picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/surface.hpp"

namespace kalvendo::pc {

constexpr int kConsoleColumns = 80;
constexpr int kConsoleRows = 25;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
// The longest line the console's line input takes.
constexpr int kMaxLineInput = 126;

struct WindowCorner {
  uint8_t x, y;  // 0-based
};

// The console's cells over the whole screen, and the text window in it.
struct ConsoleGrid {
  std::array<std::array<uint8_t, kConsoleColumns>, kConsoleRows> chars{};
  std::array<std::array<uint8_t, kConsoleColumns>, kConsoleRows> attrs{};
  WindowCorner wind_min{0, 0};
  WindowCorner wind_max{kConsoleColumns - 1, kConsoleRows - 1};
  // Which state of the console's cells this is: the console gives every
  // change a number of its own, so that a back end keeping a copy knows it
  // unchanged without comparing 4 KB a frame. 0: not numbered (compared).
  uint64_t revision = 0;

  // Row y of the text window (1-based) as code page 866 text, trailing
  // blanks dropped; empty for a row outside the window.
  std::string RowText(int y) const;
  int WindowRows() const { return wind_max.y - wind_min.y + 1; }
  // Known to be the same state of the cells as `other`'s by its number.
  bool SameRevision(const ConsoleGrid& other) const {
    return revision != 0 && revision == other.revision;
  }
  // The same cells and window as `other`'s.
  bool SameCells(const ConsoleGrid& other) const {
    return SameRevision(other) ||
           (chars == other.chars && attrs == other.attrs && wind_min.x == other.wind_min.x &&
            wind_min.y == other.wind_min.y && wind_max.x == other.wind_max.x &&
            wind_max.y == other.wind_max.y);
  }
};

// Text the graphics layer drew: the screen position of its top left, the
// box its glyphs take (descenders included), its colour and its characters.
struct DrawnText {
  int x, y, width, height;
  uint8_t colour;
  std::string cp866;
};

// Given with a frame when the only change since the frame shown before it
// is the latest drawn text's new colour on its own pixels (the blinking
// prompt), so that a back end need not compare pixels to know it: the
// colour the text had and how many pixels it set (text -1: not so).
struct Recoloured {
  int text = -1;
  uint8_t was = 0;
  size_t pixels = 0;
};

struct Frame {
  const Surface& surface;
  const ConsoleGrid& console;
  const std::vector<DrawnText>& texts;
  Recoloured recoloured = {};
};

// A frame a back end keeps, to show again later (after a resize) or to copy
// its text from.
struct KeptFrame {
  Surface surface{1, 1};
  ConsoleGrid console;
  std::vector<DrawnText> texts;

  void Keep(const Frame& frame) {
    surface = frame.surface;
    console = frame.console;
    texts = frame.texts;
  }
  // The same for a back end that keeps every frame it is shown: only the
  // area the surface marks as changed since the last one is copied, and the
  // console only when it changed.
  void KeepChanged(const Frame& frame) {
    if (frame.surface.Width() != surface.Width() || frame.surface.Height() != surface.Height()) {
      Keep(frame);
      return;
    }
    surface.CopyArea(frame.surface, frame.surface.DirtyLeft(), frame.surface.DirtyFirst(),
                     frame.surface.DirtyRight(), frame.surface.DirtyLast());
    if (!console.SameRevision(frame.console)) console = frame.console;
    texts = frame.texts;
  }
  // The same for a frame recoloured (frame.recoloured) since the one kept:
  // its latest text's colour and the pixels marked changed.
  void KeepRecoloured(const Frame& frame) {
    if (texts.size() != frame.texts.size() || texts.empty()) {
      KeepChanged(frame);
      return;
    }
    surface.CopyArea(frame.surface, frame.surface.DirtyLeft(), frame.surface.DirtyFirst(),
                     frame.surface.DirtyRight(), frame.surface.DirtyLast());
    texts.back().colour = frame.texts.back().colour;
  }
  Frame View() const { return {surface, console, texts}; }
};

}  // namespace kalvendo::pc
