// The picture scaled to a window or canvas of any size, shared by every back
// end that shows pixels. The picture fills the largest rectangle of its own
// shape that fits, centred. At a whole factor every picture pixel becomes a
// square block of one colour (pixel-exact); between whole factors each
// window pixel takes the picture pixels it covers by their share of its area,
// as if the picture were blown up by the next whole factor and then reduced
// smoothly: only pixels on a colour edge are blended, never the interior of
// a glyph or a line, and no picture pixel comes out wider than its neighbour.
// Below one picture pixel per target pixel each target pixel is the average
// of the picture's area it covers, so thin lines fade rather than vanish.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalvendo::hosts {

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The largest rectangle of the picture's shape inside a target, centred;
// at least 1x1.
PictureRect FitPicture(int picture_width, int picture_height, int target_width, int target_height);

// The largest whole factor at which the picture fits in the target, at least 1.
int WholeFactor(int picture_width, int picture_height, int target_width, int target_height);

// The factor a window opens at: the largest whole one that fits in 85% of
// the desktop's work area, leaving room around the window for the
// desktop's own things; at least 1.
int OpeningFactor(int picture_width, int picture_height, int work_width, int work_height);

// A run of rows or columns, both ends included; last < first when empty.
struct Span {
  int first = 0;
  int last = -1;
};
using RowSpan = Span;

// The rows and columns of a target that a draw wrote.
struct TargetArea {
  Span rows;
  Span columns;
};

class Scaler {
 public:
  // Sets the picture's size and where it goes in the target.
  void Prepare(int picture_width, int picture_height, PictureRect rect);
  const PictureRect& Rect() const { return rect_; }

  // Draws what picture rows first..last (palette indices, row after row)
  // cover into a target of 32-bit pixels, pitch in pixels; colours are the
  // 16 palette entries in the target's own pixel format. Blending works on
  // each byte alone, so any 4-byte format serves. Returns the target rows
  // written.
  RowSpan DrawRows(const uint8_t* picture, const std::array<uint32_t, 16>& colours,
                   uint32_t* target, size_t pitch_px, int first, int last);
  // The same for only what picture columns `columns` of those rows cover:
  // a blink redraws the prompt's width, not the screen's.
  TargetArea DrawArea(const uint8_t* picture, const std::array<uint32_t, 16>& colours,
                      uint32_t* target, size_t pitch_px, Span rows, Span columns);

 private:
  // For each target column (row): the first picture column (row) it covers
  // and that one's share of it in 1/256, the rest going to the next one.
  struct Tap {
    int index;
    int weight;
  };
  static std::vector<Tap> Taps(int picture_size, int target_size);
  // The target pixels (from 0) that take anything from picture pixels
  // first..last, by taps or, below 1x, by covers.
  static Span Reach(const std::vector<Tap>& taps, int first, int last);
  // Below 1x: for each target column (row), the picture columns (rows) it
  // covers, from `first`, with their shares of it (in 1/target_size of a
  // picture pixel, summing to picture_size) at `weights` in the list.
  struct Cover {
    int first;
    int count;
    size_t weights;
  };
  static void Covers(int picture_size, int target_size, std::vector<Cover>& covers,
                     std::vector<int>& weights);
  static Span Reach(const std::vector<Cover>& covers, int first, int last);
  // Whether the picture pixels a target pixel covers are all one palette index.
  bool OneColour(const uint8_t* picture, const Cover& rows, const Cover& columns) const;
  // At 1x and above; down and across are target pixels from the rectangle's corner.
  void DrawMagnified(const uint8_t* picture, const std::array<uint32_t, 16>& colours,
                     uint32_t* target, size_t pitch_px, Span down, Span across);
  // Below 1x; rows and columns are target pixels from the rectangle's corner.
  void DrawReduced(const uint8_t* picture, const std::array<uint32_t, 16>& colours,
                   uint32_t* target, size_t pitch_px, Span rows, Span columns) const;

  int picture_width_ = 0;
  int picture_height_ = 0;
  PictureRect rect_;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
  bool reduced_ = false;
  std::vector<Cover> column_covers_, row_covers_;
  std::vector<int> column_weights_, row_weights_;
  // Two picture rows scaled across, kept between calls: the prompt's blink
  // draws a few rows several times a second and need not allocate for them.
  std::vector<uint32_t> upper_, lower_;

  // Small areas drawn lately, with the picture pixels their target pixels
  // came from (the area and one pixel around it) and what they came out as:
  // the blinking prompt comes back in the same few colours, and is copied
  // rather than scaled again. Forgotten when the picture's place changes.
  struct KeptArea {
    Span rows, columns;  // the picture's area asked for
    std::array<uint32_t, 16> colours{};
    Span source_rows, source_columns;
    std::vector<uint8_t> source;
    TargetArea drawn;  // from the rectangle's corner
    std::vector<uint32_t> pixels;
  };
  static constexpr size_t kKeptAreas = 8;
  static constexpr size_t kMostKeptPixels = 65536;
  std::array<KeptArea, kKeptAreas> kept_;
  size_t next_kept_ = 0;
  // The area as drawn before with these colours and the same picture
  // pixels, or null.
  const KeptArea* FindKept(const uint8_t* picture, const std::array<uint32_t, 16>& colours,
                           Span rows, Span columns, Span source_rows, Span source_columns) const;
  void Keep(const uint8_t* picture, const std::array<uint32_t, 16>& colours, Span rows,
            Span columns, Span source_rows, Span source_columns, const uint32_t* target,
            size_t pitch_px, Span down, Span across);
};

}  // namespace kalvendo::hosts
