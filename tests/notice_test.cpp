// The full screen's notice on screens of every shape: drawn only where no
// picture row is (beside the picture, above it, or nowhere), whole, in the
// largest pixel size that fits there.
#include "hosts/common/notice.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/fonts/fonts.hpp"

namespace kalvendo::hosts {
namespace {

constexpr uint32_t kBlack = 0x000000u, kWhite = 0xFFFFFFu, kPicture = 0x555555u;

// The lit pixels of the text at a scale.
int GlyphPixels(const std::string& cp866, int scale) {
  int bits = 0;
  for (const char c : cp866) {
    for (const uint8_t row : pc::fonts::kCell16[static_cast<uint8_t>(c)]) {
      bits += __builtin_popcount(row);
    }
  }
  return bits * scale * scale;
}

TEST(NoticeTest, NeverCoversAPictureRow) {
  const std::string saved = "saved /home/someone/Pictures/kalvendo-20261222-100000.png";
  const std::string long_one = "could not save the screenshot: " + std::string(170, 'x');
  enum Where { kBeside, kAbove, kNowhere };
  struct Case {
    int width, height;
    const std::string& text;
    Where where;
    int scale;
  } cases[] = {
      {1366, 768, saved, kBeside, 1},     // 16:9 at 1x
      {1920, 1080, saved, kBeside, 1},    // a margin too narrow at 2x
      {3840, 2160, saved, kBeside, 3},    // the same at 4x: 3x
      {1280, 1024, saved, kAbove, 1},     // 5:4: 32 rows above
      {2560, 2048, saved, kAbove, 2},     // 64 rows above at 4x: 2x
      {1280, 1024, long_one, kNowhere, 1},  // two lines do not fit in 32 rows
      {1024, 768, saved, kNowhere, 1},    // 4:3: no margin
      {1600, 1200, saved, kNowhere, 1},
      {800, 600, saved, kNowhere, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " +
                 std::to_string(c.text.size()) + " characters");
    const PictureRect rect = FitPicture(640, 480, c.width, c.height);
    std::vector<uint32_t> screen(static_cast<size_t>(c.width) * c.height, kBlack);
    const auto in_picture = [&](int x, int y) {
      return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
    };
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if (in_picture(x, y)) screen[static_cast<size_t>(y) * c.width + x] = kPicture;
    const PictureRect box = DrawNotice(c.text, rect, 480, screen.data(), c.width, c.height,
                                       static_cast<size_t>(c.width), kBlack, kWhite);
    int white = 0, picture_changed = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const uint32_t pixel = screen[static_cast<size_t>(y) * c.width + x];
        if (in_picture(x, y) && pixel != kPicture) ++picture_changed;
        if (pixel == kWhite) {
          ++white;
          EXPECT_TRUE(x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height)
              << "a lit pixel outside the box at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(picture_changed, 0);
    if (c.where == kNowhere) {
      EXPECT_EQ(white, 0);
      EXPECT_EQ(box.width * box.height, 0);
      continue;
    }
    EXPECT_EQ(white, GlyphPixels(c.text, c.scale)) << "not the whole text at " << c.scale << "x";
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
    if (c.where == kBeside) {
      EXPECT_LE(box.width, rect.x);
    } else {
      EXPECT_LE(box.height, rect.y);
    }
  }
}

}  // namespace
}  // namespace kalvendo::hosts
