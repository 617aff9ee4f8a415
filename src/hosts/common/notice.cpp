// The full screen's notice; see notice.hpp.
#include "hosts/common/notice.hpp"

#include <algorithm>

#include "pc/fonts/fonts.hpp"

namespace kalvendo::hosts {

namespace {

// The fewest characters a line beside the picture must hold.
constexpr int kMinSideColumns = 16;

// Where the notice goes at one scale: its columns a line and its box at the
// screen's top left, or false where no margin holds it.
bool PlaceNotice(int length, const PictureRect& rect, int width, int scale, int& columns,
                 PictureRect& box) {
  const int cell_width = 8 * scale, cell_height = 16 * scale;
  columns = rect.x / cell_width - 1;
  const bool beside = columns >= kMinSideColumns;
  if (!beside) columns = width / cell_width - 1;
  if (columns < 1) return false;
  const int lines = (length + columns - 1) / columns;
  box = {0, 0, (std::min(length, columns) + 1) * cell_width, (lines + 1) * cell_height};
  // Beside the picture as many lines as it takes (the margin's full height);
  // above it only where the rows left there hold every line.
  return beside || box.height <= rect.y;
}

}  // namespace

PictureRect DrawNotice(std::string_view cp866, const PictureRect& rect, int picture_height,
                       uint32_t* target, int width, int height, size_t pitch_px, uint32_t black,
                       uint32_t white) {
  if (cp866.empty()) return PictureRect{0, 0, 0, 0};
  const int length = static_cast<int>(cp866.size());
  // In the picture's pixel size where a margin holds it, else smaller.
  int scale = std::max(1, rect.height / std::max(1, picture_height));
  int columns = 0;
  PictureRect box{0, 0, 0, 0};
  while (!PlaceNotice(length, rect, width, scale, columns, box)) {
    if (--scale == 0) return PictureRect{0, 0, 0, 0};
  }
  const int cell_width = 8 * scale, cell_height = 16 * scale;
  box.width = std::min(box.width, width);
  box.height = std::min(box.height, height);
  for (int y = 0; y < box.height; ++y) {
    std::fill_n(target + static_cast<size_t>(y) * pitch_px, box.width, black);
  }
  for (int i = 0; i < length; ++i) {
    const int left = cell_width / 2 + (i % columns) * cell_width;
    const int top = cell_height / 2 + (i / columns) * cell_height;
    const uint8_t* glyph = pc::fonts::kCell16[static_cast<uint8_t>(cp866[static_cast<size_t>(i)])];
    for (int y = 0; y < cell_height && top + y < box.height; ++y) {
      for (int x = 0; x < cell_width && left + x < box.width; ++x) {
        if ((glyph[y / scale] & (0x80 >> (x / scale))) != 0) {
          target[static_cast<size_t>(top + y) * pitch_px + static_cast<size_t>(left + x)] = white;
        }
      }
    }
  }
  return box;
}

}  // namespace kalvendo::hosts
