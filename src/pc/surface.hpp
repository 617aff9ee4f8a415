// The picture the program draws on: a grid of palette indices (0..15) that
// owns its pixels. Everything visible goes through one Surface; a display
// back end only converts it to colours.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace kalvendo::pc {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

struct Rgb {
  uint8_t r, g, b;
};

// The standard 16-colour VGA palette.
extern const std::array<Rgb, 16> kPalette;
// Its colours by their PC names.
constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kMagenta = 5;
constexpr int kBrown = 6;
constexpr int kLightGrey = 7;
constexpr int kDarkGrey = 8;
constexpr int kLightBlue = 9;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kLightMagenta = 13;
constexpr int kYellow = 14;
constexpr int kWhite = 15;

// Pixels set again and again in new colours (a text redrawn where it is):
// their offsets (y * width + x), sorted, each once, and the columns and rows
// they span, worked out once by Take.
struct PixelList {
  std::vector<uint32_t> offsets;
  int left = 0, top = 0, right = -1, bottom = -1;

  // Sorts `offsets` in a surface `width` pixels wide, drops repeats and
  // notes their span.
  void Take(int width);
};

class Surface {
 public:
  explicit Surface(int width = kScreenWidth, int height = kScreenHeight);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Out-of-range reads give 0 and writes are dropped, so no caller can step
  // outside the pixel buffer.
  uint8_t At(int x, int y) const;
  void Set(int x, int y, uint8_t colour);
  // Sets the pixels of a list taken for this surface's width, all inside.
  void SetEach(const PixelList& pixels, uint8_t colour);
  void Fill(uint8_t colour);
  // Copies rows [from_y, from_y + count) to start at to_y (overlap allowed).
  void MoveRows(int from_y, int to_y, int count);
  // Copies the area of columns [left, right] and rows [first, last] of
  // `from`, a surface of the same size (of another size: nothing), marking
  // it changed.
  void CopyArea(const Surface& from, int left, int first, int right, int last);
  void FillRect(int x1, int y1, int x2, int y2, uint8_t colour);
  // Draws a bitmap 8 pixels wide from (left, top), a byte a row, its top bit
  // leftmost: set bits in `on`, clear ones in `off`.
  void DrawBits(int left, int top, std::span<const uint8_t> rows, uint8_t on, uint8_t off);

  const std::vector<uint8_t>& Pixels() const { return pixels_; }

  // Set by every change, cleared by whoever shows the picture; with the
  // first and last row and column changed since, so that a back end need
  // only compare those (last < first when clean).
  bool Dirty() const { return dirty_first_ <= dirty_last_; }
  int DirtyFirst() const { return dirty_first_; }
  int DirtyLast() const { return dirty_last_; }
  int DirtyLeft() const { return dirty_left_; }
  int DirtyRight() const { return dirty_right_; }
  void ClearDirty() {
    dirty_first_ = height_;
    dirty_last_ = -1;
    dirty_left_ = width_;
    dirty_right_ = -1;
  }

  // Which state of the pixels this is: each change gives it a number no
  // surface had before, so whoever noted the number knows when nothing has
  // changed since.
  uint64_t Revision() const { return revision_; }

  bool operator==(const Surface& other) const {
    return width_ == other.width_ && height_ == other.height_ && pixels_ == other.pixels_;
  }

 private:
  void MarkArea(int left, int first, int right, int last) {
    revision_ = ++last_revision_;
    if (first < dirty_first_) dirty_first_ = first;
    if (last > dirty_last_) dirty_last_ = last;
    if (left < dirty_left_) dirty_left_ = left;
    if (right > dirty_right_) dirty_right_ = right;
  }
  void MarkRows(int first, int last) { MarkArea(0, first, width_ - 1, last); }

  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
  // All of it until first shown.
  int dirty_first_ = 0;
  int dirty_last_;
  int dirty_left_ = 0;
  int dirty_right_;
  inline static uint64_t last_revision_ = 0;
  uint64_t revision_ = ++last_revision_;
};

// PNG I/O (surface_png.cpp, native builds only).
// Writes an indexed-colour PNG with the VGA palette; false on any failure.
bool WritePng(const Surface& surface, const std::string& path);
// The same into an open file, flushed (not closed): false when a write
// failed, with errno saying why.
bool WritePng(const Surface& surface, std::FILE* file);
// Reads a PNG written by WritePng, or any RGB(A) PNG whose colours are all
// palette colours, back into indices. False with a reason otherwise.
bool ReadPng(const std::string& path, Surface& out, std::string& why);

}  // namespace kalvendo::pc
