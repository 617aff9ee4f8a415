// The pixel grid every layer draws on. Its PNG form is in surface_png.cpp,
// which only native builds compile (the browser build has no libpng).
#include "pc/surface.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kalvendo::pc {

const std::array<Rgb, 16> kPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

Surface::Surface(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0),
      dirty_last_(height_ - 1),
      dirty_right_(width_ - 1) {}

uint8_t Surface::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Surface::Set(int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = colour & 0x0F;
  MarkArea(x, y, x, y);
}

void Surface::SetEach(std::span<const uint32_t> offsets, uint8_t colour) {
  if (offsets.empty()) return;
  // Sorted: the rows come in order, and each pixel's column is its offset
  // from its row's start.
  const uint32_t width = static_cast<uint32_t>(width_);
  uint32_t row_start = offsets.front() / width * width;
  uint32_t left = width, right = 0;
  for (const uint32_t offset : offsets) {
    pixels_[offset] = colour & 0x0F;
    while (offset - row_start >= width) row_start += width;
    left = std::min(left, offset - row_start);
    right = std::max(right, offset - row_start);
  }
  MarkArea(static_cast<int>(left), static_cast<int>(offsets.front() / width),
           static_cast<int>(right), static_cast<int>(offsets.back() / width));
}

void Surface::Fill(uint8_t colour) {
  std::fill(pixels_.begin(), pixels_.end(), static_cast<uint8_t>(colour & 0x0F));
  MarkRows(0, height_ - 1);
}

void Surface::CopyArea(const Surface& from, int left, int first, int right, int last) {
  if (from.width_ != width_ || from.height_ != height_) return;
  left = std::max(left, 0);
  right = std::min(right, width_ - 1);
  first = std::max(first, 0);
  last = std::min(last, height_ - 1);
  if (first > last || left > right) return;
  if (left == 0 && right == width_ - 1) {
    // Whole rows: one copy.
    const size_t at = static_cast<size_t>(first) * width_;
    std::memcpy(pixels_.data() + at, from.pixels_.data() + at,
                static_cast<size_t>(last - first + 1) * width_);
  } else {
    for (int y = first; y <= last; ++y) {
      const size_t at = static_cast<size_t>(y) * width_ + left;
      std::memcpy(pixels_.data() + at, from.pixels_.data() + at,
                  static_cast<size_t>(right - left + 1));
    }
  }
  MarkArea(left, first, right, last);
}

void Surface::MoveRows(int from_y, int to_y, int count) {
  if (count <= 0) return;
  // Only destination rows on the surface are written; source rows off the
  // surface read as 0, like At. Long-typed so no offset can overflow.
  const long long first = std::max(0LL, -static_cast<long long>(to_y));
  const long long last = std::min(static_cast<long long>(count),
                                  static_cast<long long>(height_) - to_y);  // exclusive
  if (first >= last) return;
  const auto copy_row = [&](long long i) {
    const long long dest = to_y + i;
    const long long src = from_y + i;
    uint8_t* dest_row = pixels_.data() + dest * width_;
    if (src >= 0 && src < height_) {
      std::memmove(dest_row, pixels_.data() + src * width_, static_cast<size_t>(width_));
    } else {
      std::memset(dest_row, 0, static_cast<size_t>(width_));
    }
  };
  // Walk away from the overlap so no source row is overwritten before it is read.
  if (to_y > from_y) {
    for (long long i = last - 1; i >= first; --i) copy_row(i);
  } else {
    for (long long i = first; i < last; ++i) copy_row(i);
  }
  MarkRows(static_cast<int>(to_y + first), static_cast<int>(to_y + last - 1));
}

void Surface::FillRect(int x1, int y1, int x2, int y2, uint8_t colour) {
  // Corners are inclusive and may come in either order.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width_ - 1);
  y2 = std::min(y2, height_ - 1);
  if (x1 > x2 || y1 > y2) return;
  for (int y = y1; y <= y2; ++y) {
    uint8_t* row = pixels_.data() + static_cast<size_t>(y) * width_;
    std::fill(row + x1, row + x2 + 1, static_cast<uint8_t>(colour & 0x0F));
  }
  MarkArea(x1, y1, x2, y2);
}

}  // namespace kalvendo::pc
