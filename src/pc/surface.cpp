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

void PixelList::Take(int width) {
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  left = width;
  right = -1;
  top = offsets.empty() ? 0 : static_cast<int>(offsets.front() / static_cast<uint32_t>(width));
  bottom = offsets.empty() ? -1 : static_cast<int>(offsets.back() / static_cast<uint32_t>(width));
  for (const uint32_t offset : offsets) {
    const int x = static_cast<int>(offset % static_cast<uint32_t>(width));
    left = std::min(left, x);
    right = std::max(right, x);
  }
}

void Surface::SetEach(const PixelList& pixels, uint8_t colour) {
  if (pixels.offsets.empty()) return;
  for (const uint32_t offset : pixels.offsets) pixels_[offset] = colour & 0x0F;
  MarkArea(pixels.left, pixels.top, pixels.right, pixels.bottom);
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

void Surface::DrawBits(int left, int top, std::span<const uint8_t> rows, uint8_t on, uint8_t off) {
  if (rows.empty()) return;
  const int bottom = top + static_cast<int>(rows.size()) - 1;
  if (left < 0 || top < 0 || left + 8 > width_ || bottom >= height_) {
    // Partly off the surface: pixel by pixel, each one checked.
    for (size_t dy = 0; dy < rows.size(); ++dy) {
      for (int dx = 0; dx < 8; ++dx) {
        Set(left + dx, top + static_cast<int>(dy), (rows[dy] & (0x80 >> dx)) ? on : off);
      }
    }
    return;
  }
  // A console cell is drawn a row of 8 pixels at a time, each row one store
  // through a mask of its bits (a byte of ones for each set bit), marked once.
  static const std::array<uint64_t, 256> masks = [] {
    std::array<uint64_t, 256> all{};
    for (size_t bits = 0; bits < all.size(); ++bits) {
      uint8_t bytes[8];
      for (int dx = 0; dx < 8; ++dx) bytes[dx] = (bits & (0x80u >> dx)) ? 0xFF : 0;
      std::memcpy(&all[bits], bytes, sizeof bytes);
    }
    return all;
  }();
  constexpr uint64_t kEachByte = 0x0101010101010101u;
  const uint64_t on_row = (on & 0x0Fu) * kEachByte;
  const uint64_t off_row = (off & 0x0Fu) * kEachByte;
  uint8_t* row = pixels_.data() + static_cast<size_t>(top) * width_ + left;
  for (const uint8_t bits : rows) {
    const uint64_t mask = masks[bits];
    const uint64_t pixels = (on_row & mask) | (off_row & ~mask);
    std::memcpy(row, &pixels, sizeof pixels);
    row += width_;
  }
  MarkArea(left, top, left + 7, bottom);
}

}  // namespace kalvendo::pc
