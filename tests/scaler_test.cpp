// The shared scaler: where the picture goes in a target of any size, and its
// pixels there: whole factors pixel-exact, other sizes sharp (only pixels on
// a colour edge blended, no picture column much wider than another), and a
// redraw of a few rows that leaves the same target as a whole redraw.
#include "hosts/common/scaler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kalvendo::hosts {
namespace {

// Grey levels far apart, so a blend is never mistaken for a palette colour.
std::array<uint32_t, 16> Greys() {
  std::array<uint32_t, 16> colours;
  for (uint32_t i = 0; i < 16; ++i) colours[i] = 0xFF000000u | (i * 17) * 0x010101u;
  return colours;
}

constexpr uint32_t kUntouched = 0x12345678u;

struct Target {
  int width, height;
  std::vector<uint32_t> pixels;
  Target(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, kUntouched) {}
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Scales the whole picture into a target of its own, placed as FitPicture says.
Target ScaleAll(const std::vector<uint8_t>& picture, int pw, int ph, int tw, int th) {
  Target target(tw, th);
  Scaler scaler;
  scaler.Prepare(pw, ph, FitPicture(pw, ph, tw, th));
  scaler.DrawRows(picture.data(), Greys(), target.pixels.data(), static_cast<size_t>(tw), 0,
                  ph - 1);
  return target;
}

// Picture pixels 0..size-1 spread over target pixels 0..target_size-1:
// which picture pixels target pixel t covers (first, last).
std::pair<int, int> Covers(int t, int size, int target_size) {
  const int64_t begin = static_cast<int64_t>(t) * size;
  const int64_t end = begin + size;  // in 1/target_size
  return {static_cast<int>(begin / target_size), static_cast<int>((end - 1) / target_size)};
}

TEST(ScalerTest, PictureFillsTheLargestRectangleOfItsShapeCentred) {
  struct Case {
    int tw, th, x, y, w, h;
  } cases[] = {
      {640, 480, 0, 0, 640, 480},    {1280, 960, 0, 0, 1280, 960}, {1366, 768, 171, 0, 1024, 768},
      {1000, 700, 33, 0, 933, 700},  {1200, 900, 0, 0, 1200, 900}, {3840, 2160, 480, 0, 2880, 2160},
      {800, 1200, 0, 300, 800, 600}, {0, 0, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    const PictureRect rect = FitPicture(640, 480, c.tw, c.th);
    EXPECT_EQ((std::vector<int>{rect.x, rect.y, rect.width, rect.height}),
              (std::vector<int>{c.x, c.y, c.w, c.h}))
        << "in " << c.tw << "x" << c.th;
  }
}

TEST(ScalerTest, WholeFactorIsTheLargestThatFitsAndAtLeastOne) {
  EXPECT_EQ(WholeFactor(640, 480, 3264, 1836), 3);  // 85% of 3840x2160
  EXPECT_EQ(WholeFactor(640, 480, 2560, 1920), 4);
  EXPECT_EQ(WholeFactor(640, 480, 1280, 959), 1);
  EXPECT_EQ(WholeFactor(640, 480, 1161, 652), 1);  // 85% of 1366x768
  EXPECT_EQ(WholeFactor(640, 480, 300, 200), 1);
}

// A window opens at the largest whole factor that fits in 85% of the work
// area: the full share would be one factor more on each of these.
TEST(ScalerTest, OpeningFactorLeavesRoomAroundTheWindow) {
  EXPECT_EQ(OpeningFactor(640, 480, 1280, 1024), 1);   // 1088x870: not 2
  EXPECT_EQ(OpeningFactor(640, 480, 2560, 1440), 2);   // 2176x1224: not 3
  EXPECT_EQ(OpeningFactor(640, 480, 3840, 2160), 3);   // 3264x1836: not 4
  EXPECT_EQ(OpeningFactor(640, 480, 640, 480), 1);     // smaller than the picture: 1x
}

TEST(ScalerTest, WholeFactorGivesSquareBlocksAndTouchesNothingOutside) {
  // 3x2, every pixel its own colour: a swapped axis or a shifted row shows.
  const std::vector<uint8_t> picture = {1, 2, 3, 4, 5, 6};
  const Target target = ScaleAll(picture, 3, 2, 8, 4);  // 6x4 at x = 1
  std::string rows;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint32_t pixel = target.At(x, y);
      rows += pixel == kUntouched ? '-' : "0123456789ABCDEF"[(pixel & 0xFF) / 17];
    }
    rows += '\n';
  }
  EXPECT_EQ(rows,
            "-112233-\n"
            "-112233-\n"
            "-445566-\n"
            "-445566-\n");
}

// 1.6x, the factor of 640x480 on a 768-row screen: each target pixel either
// lies inside one picture pixel and has its colour exactly, or straddles two
// and lies between them; every target pixel inside a block of one colour has
// that colour; columns of one picture pixel differ in width by one at most.
TEST(ScalerTest, BetweenWholeFactorsOnlyEdgesBlend) {
  const int pw = 10, ph = 5, tw = 16, th = 8;
  std::vector<uint8_t> picture(pw * ph, 1);
  for (int y = 1; y <= 3; ++y)
    for (int x = 2; x <= 6; ++x) picture[y * pw + x] = 12;  // the block
  picture[0 * pw + 9] = 15;                                 // a lone corner pixel
  const Target target = ScaleAll(picture, pw, ph, tw, th);
  const auto colours = Greys();
  for (int ty = 0; ty < th; ++ty) {
    for (int tx = 0; tx < tw; ++tx) {
      const auto [x0, x1] = Covers(tx, pw, tw);
      const auto [y0, y1] = Covers(ty, ph, th);
      uint8_t low = 15, high = 0;
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          low = std::min(low, picture[y * pw + x]);
          high = std::max(high, picture[y * pw + x]);
        }
      const uint32_t pixel = target.At(tx, ty);
      if (low == high) {
        EXPECT_EQ(pixel, colours[low]) << "at " << tx << "," << ty;
      } else {
        EXPECT_GT(pixel, colours[low]) << "at " << tx << "," << ty;
        EXPECT_LT(pixel, colours[high]) << "at " << tx << "," << ty;
      }
    }
  }
  // The block's interior is (3.2..11.2) x (1.6..6.4): columns 4..10, rows 2..5.
  for (int ty = 2; ty <= 5; ++ty)
    for (int tx = 4; tx <= 10; ++tx) EXPECT_EQ(target.At(tx, ty), colours[12]) << tx << "," << ty;
}

// At 1.6x a window pixel that straddles two picture pixels has each by its
// exact share of its area, rounded once: 60% white over black is 153 (a
// weight cut down to 1/256 before blending makes it 152).
TEST(ScalerTest, AtOnePointSixEachBlendIsItsExactShare) {
  const int pw = 10, ph = 5, tw = 16, th = 8;
  std::vector<uint8_t> picture(pw * ph);
  for (int i = 0; i < pw * ph; ++i) picture[i] = i % 2 == 0 ? 15 : 0;  // white, black columns
  const Target target = ScaleAll(picture, pw, ph, tw, th);
  for (int tx = 0; tx < tw; ++tx) {
    // Window pixel tx spans [10 tx, 10 tx + 10) in 1/16 of a picture pixel;
    // the white ones are the even picture columns [16 x, 16 x + 16).
    int white = 0;
    for (int x = 0; x < pw; x += 2)
      white += std::max(0, std::min(10 * tx + 10, 16 * x + 16) - std::max(10 * tx, 16 * x));
    const uint32_t grey = static_cast<uint32_t>((255 * white + 5) / 10);
    for (int ty = 0; ty < th; ++ty)
      EXPECT_EQ(target.At(tx, ty), 0xFF000000u | grey * 0x010101u) << "at " << tx << "," << ty;
  }
}

// Below 1x every one-pixel line of the picture leaves its trace, wherever it
// falls (a point sample drops the lines between the samples), and no more
// and no less ink than it has: the grey over the target adds up to the line.
TEST(ScalerTest, BelowOneToOneEveryLineStaysVisible) {
  const int pw = 20, ph = 15, tw = 8, th = 6;
  for (int line = 0; line < pw; ++line) {
    for (const bool vertical : {true, false}) {
      if (!vertical && line >= ph) continue;
      std::vector<uint8_t> picture(pw * ph, 0);
      for (int i = 0; i < (vertical ? ph : pw); ++i) {
        picture[vertical ? i * pw + line : line * pw + i] = 15;
      }
      const Target target = ScaleAll(picture, pw, ph, tw, th);
      // Along each target row (column) across the line.
      for (int along = 0; along < (vertical ? th : tw); ++along) {
        int ink = 0, darkest_lit = 255;
        for (int across = 0; across < (vertical ? tw : th); ++across) {
          const uint32_t pixel = vertical ? target.At(across, along) : target.At(along, across);
          const int grey = static_cast<int>(pixel & 0xFF);
          ASSERT_EQ(pixel, 0xFF000000u | grey * 0x010101u) << "not a grey";
          ink += grey;
          if (grey > 0) darkest_lit = std::min(darkest_lit, grey);
        }
        // One picture pixel of 255 spread over target pixels pw/tw wide.
        const int expected = 255 * (vertical ? tw : th) / (vertical ? pw : ph);
        EXPECT_GT(ink, 0) << (vertical ? "column " : "row ") << line << " vanished";
        EXPECT_NEAR(ink, expected, 2) << (vertical ? "column " : "row ") << line;
      }
    }
  }
}

TEST(ScalerTest, NoPictureColumnComesOutMuchWiderThanAnother) {
  // Stripes of colours 1 and 2, two pixels each, across a 640-wide row.
  const int pw = 640, tw = 1024;
  std::vector<uint8_t> picture(pw);
  for (int x = 0; x < pw; ++x) picture[x] = static_cast<uint8_t>(1 + (x / 2) % 2);
  const Target target = ScaleAll(picture, pw, 1, tw, 2);
  const auto colours = Greys();
  std::vector<int> widths;  // target columns of pure colour in each stripe
  int run = 0;
  uint32_t run_colour = 0;
  for (int tx = 0; tx < tw; ++tx) {
    const uint32_t pixel = target.At(tx, 0);
    if (pixel != colours[1] && pixel != colours[2]) continue;  // an edge
    if (pixel != run_colour && run > 0) widths.push_back(run), run = 0;
    run_colour = pixel;
    ++run;
  }
  widths.push_back(run);
  ASSERT_EQ(widths.size(), 320u);
  const auto [narrowest, widest] = std::minmax_element(widths.begin(), widths.end());
  EXPECT_LE(*widest - *narrowest, 1);
  EXPECT_GE(*narrowest, 2);
}

TEST(ScalerTest, RedrawingChangedRowsLeavesWhatAWholeRedrawWould) {
  const int pw = 10, ph = 5, tw = 16, th = 8;
  std::vector<uint8_t> before(pw * ph);
  for (int i = 0; i < pw * ph; ++i) before[i] = static_cast<uint8_t>(i % 7);
  std::vector<uint8_t> after = before;
  for (int x = 0; x < pw; ++x) after[2 * pw + x] = 15;  // row 2 changes

  Target partial = ScaleAll(before, pw, ph, tw, th);
  const Target untouched = partial;
  Scaler scaler;
  scaler.Prepare(pw, ph, FitPicture(pw, ph, tw, th));
  const RowSpan span = scaler.DrawRows(after.data(), Greys(), partial.pixels.data(), tw, 2, 2);
  EXPECT_EQ(partial.pixels, ScaleAll(after, pw, ph, tw, th).pixels);
  // Picture row 2 is target rows 3.2..4.8: rows 3 and 4, and nothing else.
  EXPECT_EQ(span.first, 3);
  EXPECT_EQ(span.last, 4);
  for (int ty = 0; ty < th; ++ty) {
    if (ty >= span.first && ty <= span.last) continue;
    for (int tx = 0; tx < tw; ++tx) EXPECT_EQ(partial.At(tx, ty), untouched.At(tx, ty));
  }
}

// A blink redraws only the prompt's columns: at any size (up, whole, down)
// that leaves what a whole redraw would, writes nothing outside the area it
// returns, and that area is all the target pixels the block can reach.
TEST(ScalerTest, RedrawingAChangedAreaLeavesWhatAWholeRedrawWould) {
  const int pw = 20, ph = 10;
  const Span rows{3, 5}, columns{6, 11};
  struct Case {
    const char* name;
    int tw, th;
  };
  const Case cases[] = {{"between whole factors", 50, 25},
                        {"a whole factor", 40, 20},
                        {"below one to one", 13, 7},
                        {"off-centre", 64, 20}};
  for (const Case& c : cases) {
    std::vector<uint8_t> before(pw * ph);
    for (int i = 0; i < pw * ph; ++i) before[i] = static_cast<uint8_t>(i % 7);
    std::vector<uint8_t> after = before;
    for (int y = rows.first; y <= rows.last; ++y)
      for (int x = columns.first; x <= columns.last; ++x) after[y * pw + x] = 15;

    Target partial = ScaleAll(before, pw, ph, c.tw, c.th);
    const Target untouched = partial;
    Scaler scaler;
    scaler.Prepare(pw, ph, FitPicture(pw, ph, c.tw, c.th));
    const TargetArea area = scaler.DrawArea(after.data(), Greys(), partial.pixels.data(),
                                            static_cast<size_t>(c.tw), rows, columns);
    const Target whole = ScaleAll(after, pw, ph, c.tw, c.th);
    EXPECT_EQ(partial.pixels, whole.pixels) << c.name;
    // Every target pixel that differs lies inside the area, and the area is
    // no wider than what the block's pixels can reach.
    const PictureRect rect = FitPicture(pw, ph, c.tw, c.th);
    auto reach = [](int first, int last, int size, int target_size) {
      return std::pair<int, int>{first * target_size / size, ((last + 1) * target_size - 1) / size};
    };
    const auto [x0, x1] = reach(columns.first, columns.last, pw, rect.width);
    const auto [y0, y1] = reach(rows.first, rows.last, ph, rect.height);
    EXPECT_EQ(area.columns.first, rect.x + x0) << c.name;
    EXPECT_EQ(area.columns.last, rect.x + x1) << c.name;
    EXPECT_EQ(area.rows.first, rect.y + y0) << c.name;
    EXPECT_EQ(area.rows.last, rect.y + y1) << c.name;
    for (int ty = 0; ty < c.th; ++ty) {
      for (int tx = 0; tx < c.tw; ++tx) {
        const bool inside = ty >= area.rows.first && ty <= area.rows.last &&
                            tx >= area.columns.first && tx <= area.columns.last;
        if (!inside) {
          EXPECT_EQ(partial.At(tx, ty), untouched.At(tx, ty)) << c.name;
        }
      }
    }
  }
}

// The blinking prompt comes back in the same few colours: an area drawn
// again comes out as a scaler that never drew it would draw it, whether its
// pixels, the pixels around it that its edges blend with, or the colours
// changed since or not.
TEST(ScalerTest, AnAreaDrawnAgainComesOutAsDrawnAfresh) {
  const int pw = 20, ph = 10;
  const Span rows{3, 5}, columns{6, 11};
  std::array<uint32_t, 16> inverted = Greys();
  std::reverse(inverted.begin(), inverted.end());
  auto picture = [&](uint8_t in_area, int changed_x, int changed_y) {
    std::vector<uint8_t> p(pw * ph);
    for (int i = 0; i < pw * ph; ++i) p[i] = static_cast<uint8_t>(i % 7);
    for (int y = rows.first; y <= rows.last; ++y)
      for (int x = columns.first; x <= columns.last; ++x)
        if ((x + y) % 3 != 0) p[y * pw + x] = in_area;
    if (changed_x >= 0) p[changed_y * pw + changed_x] = 15;
    return p;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> picture;
    const std::array<uint32_t, 16>& colours;
  } steps[] = {
      {"first in one colour", picture(9, -1, 0), Greys()},
      {"in another", picture(12, -1, 0), Greys()},
      {"in the first again", picture(9, -1, 0), Greys()},
      {"the pixel left of it changed", picture(9, columns.first - 1, 4), Greys()},
      {"the pixel below it changed", picture(9, 8, rows.last + 1), Greys()},
      {"the pixel right of it changed", picture(9, columns.last + 1, 3), Greys()},
      {"the pixel above it changed", picture(9, 7, rows.first - 1), Greys()},
      {"other colours", picture(9, -1, 0), inverted},
      {"the first once more", picture(9, -1, 0), Greys()},
  };
  for (const auto& [tw, th] : {std::pair{50, 25}, std::pair{40, 20}, std::pair{47, 33}}) {
    Scaler scaler;
    scaler.Prepare(pw, ph, FitPicture(pw, ph, tw, th));
    for (const auto& step : steps) {
      Target again(tw, th), afresh(tw, th);
      scaler.DrawArea(step.picture.data(), step.colours, again.pixels.data(),
                      static_cast<size_t>(tw), rows, columns);
      Scaler fresh;
      fresh.Prepare(pw, ph, FitPicture(pw, ph, tw, th));
      fresh.DrawArea(step.picture.data(), step.colours, afresh.pixels.data(),
                     static_cast<size_t>(tw), rows, columns);
      EXPECT_EQ(again.pixels, afresh.pixels) << step.name << " at " << tw << "x" << th;
    }
  }
}

}  // namespace
}  // namespace kalvendo::hosts
