// The pixel grid and its PNG form: bounds, the dirty flag, row moves,
// rectangles, and PNG files read back as palette indices.
#include "pc/surface.hpp"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "picture.hpp"

namespace kalvendo::pc {
namespace {

// Numbers each pixel with its own colour so moves and copies show where rows went.
Surface Rows(int width, int height) {
  Surface surface(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) surface.Set(x, y, static_cast<uint8_t>(y + 1));
  return surface;
}

std::string TempPath(const char* name) {
  return ::testing::TempDir() + "kalvendo_" + std::to_string(getpid()) + "_" + name;
}

TEST(SurfaceTest, WritesOffTheGridAreDroppedAndReadAsBlack) {
  Surface surface(4, 3);
  surface.Set(3, 0, 5);
  surface.Set(4, 0, 6);   // would wrap onto row 1 in a flat buffer
  surface.Set(-1, 1, 7);  // would land at the end of row 0
  surface.Set(0, 3, 8);
  surface.Set(0, -1, 9);
  surface.Set(1, 2, 0x1C);  // colours are palette indices: taken mod 16
  EXPECT_EQ(Picture(surface),
            "...5\n"
            "....\n"
            ".C..\n");
  EXPECT_EQ(surface.At(4, 0), 0);
  EXPECT_EQ(surface.At(-1, 1), 0);
  EXPECT_EQ(surface.At(0, 3), 0);
}

TEST(SurfaceTest, EveryChangeMarksTheRowsAndColumnsItChanged) {
  Surface surface(4, 3);
  EXPECT_TRUE(surface.Dirty());  // a new surface has never been shown
  EXPECT_EQ(surface.DirtyFirst(), 0);
  EXPECT_EQ(surface.DirtyLast(), 2);
  EXPECT_EQ(surface.DirtyLeft(), 0);
  EXPECT_EQ(surface.DirtyRight(), 3);
  surface.ClearDirty();

  surface.Set(9, 9, 1);  // off the grid: nothing changed
  EXPECT_FALSE(surface.Dirty());

  struct Case {
    const char* name;
    void (*change)(Surface&);
    int first, last, left, right;
  };
  // Taken out of order and with a repeat: (2, 0), (3, 1), (1, 2).
  static const PixelList kPixels = [] {
    PixelList list{{9, 2, 7, 2}};
    list.Take(4);
    return list;
  }();
  static const PixelList kOnePixel = [] {
    PixelList list{{7}};
    list.Take(4);
    return list;
  }();
  static constexpr uint8_t kBits[] = {0x80, 0x01};
  const Case cases[] = {
      {"a pixel", [](Surface& s) { s.Set(1, 1, 3); }, 1, 1, 1, 1},
      {"two pixels apart", [](Surface& s) { s.Set(1, 2, 3), s.Set(0, 0, 3); }, 0, 2, 0, 1},
      {"a fill", [](Surface& s) { s.Fill(2); }, 0, 2, 0, 3},
      {"a clipped rectangle", [](Surface& s) { s.FillRect(1, 1, 2, 9, 4); }, 1, 2, 1, 2},
      {"rows moved down", [](Surface& s) { s.MoveRows(0, 1, 2); }, 1, 2, 0, 3},
      {"rows moved partly off", [](Surface& s) { s.MoveRows(1, -1, 2); }, 0, 0, 0, 3},
      {"pixels by their offsets", [](Surface& s) { s.SetEach(kPixels, 5); }, 0, 2, 1, 3},
      {"one pixel by its offset", [](Surface& s) { s.SetEach(kOnePixel, 5); }, 1, 1, 3, 3},
      {"a bitmap clipped", [](Surface& s) { s.DrawBits(-6, 1, kBits, 1, 0); }, 1, 2, 0, 1},
  };
  for (const Case& c : cases) {
    surface.ClearDirty();
    c.change(surface);
    EXPECT_TRUE(surface.Dirty()) << c.name;
    EXPECT_EQ(surface.DirtyFirst(), c.first) << c.name;
    EXPECT_EQ(surface.DirtyLast(), c.last) << c.name;
    EXPECT_EQ(surface.DirtyLeft(), c.left) << c.name;
    EXPECT_EQ(surface.DirtyRight(), c.right) << c.name;
  }
  EXPECT_EQ(kPixels.offsets, (std::vector<uint32_t>{2, 7, 9}));
  surface.SetEach(kPixels, 6);
  EXPECT_EQ(surface.At(2, 0), 6);
  EXPECT_EQ(surface.At(3, 1), 6);
  EXPECT_EQ(surface.At(1, 2), 6);
}

TEST(SurfaceTest, FillRectIncludesBothCornersInEitherOrderAndClips) {
  Surface surface(6, 5);
  surface.FillRect(1, 1, 3, 2, 10);
  surface.FillRect(5, 4, 4, 3, 12);    // corners given the other way round
  surface.FillRect(-9, 4, 0, 99, 14);  // mostly off the grid
  EXPECT_EQ(Picture(surface),
            "......\n"
            ".AAA..\n"
            ".AAA..\n"
            "....CC\n"
            "E...CC\n");
}

TEST(SurfaceTest, DrawBitsPutsEachRowsBitsLeftmostFirstAndClipsAtEveryEdge) {
  static constexpr uint8_t kGlyph[] = {0xC1, 0x38, 0x06};
  struct Case {
    const char* name;
    int left, top;
    const char* picture;
  };
  const Case cases[] = {
      {"inside", 1, 1,
       "7777777777\n"
       "7CC22222C7\n"
       "722CCC2227\n"
       "722222CC27\n"},
      {"off the left and top", -2, -1,
       "CCC2227777\n"
       "222CC27777\n"
       "7777777777\n"
       "7777777777\n"},
      {"off the right and bottom", 5, 2,
       "7777777777\n"
       "7777777777\n"
       "77777CC222\n"
       "7777722CCC\n"},
      {"wholly off", 10, 0,
       "7777777777\n"
       "7777777777\n"
       "7777777777\n"
       "7777777777\n"},
  };
  for (const Case& c : cases) {
    Surface surface(10, 4);
    surface.Fill(7);
    surface.DrawBits(c.left, c.top, kGlyph, 0x1C, 2);  // colours taken mod 16
    EXPECT_EQ(Picture(surface), c.picture) << c.name;
  }
}

TEST(SurfaceTest, MoveRowsCopiesOverlappingRowsEitherWay) {
  struct Case {
    int from_y, to_y, count;
    const char* expected;
  };
  const Case cases[] = {
      // Scroll up one row, as the console does.
      {1, 0, 3, "222\n333\n444\n444\n"},
      // Down one row through the overlap.
      {0, 1, 3, "111\n111\n222\n333\n"},
      // Destination partly below the grid: only rows on it are written.
      {0, 2, 3, "111\n222\n111\n222\n"},
      // Source partly above the grid: those rows come in black.
      {-1, 0, 2, "...\n111\n333\n444\n"},
      {2, 2, 5, "111\n222\n333\n444\n"},
  };
  for (const Case& c : cases) {
    Surface surface = Rows(3, 4);
    surface.MoveRows(c.from_y, c.to_y, c.count);
    EXPECT_EQ(Picture(surface), c.expected)
        << "MoveRows(" << c.from_y << ", " << c.to_y << ", " << c.count << ")";
  }
}

// What a back end that keeps the frames it is shown copies of each: the area
// asked for (clipped to the grid) and nothing else, marked as changed.
TEST(SurfaceTest, CopyAreaTakesOnlyTheAreaAskedFromASurfaceOfTheSameSize) {
  const struct {
    int left, first, right, last;
    const char* expected;
    int dirty_first, dirty_last, dirty_left, dirty_right;
  } cases[] = {
      {0, 1, 2, 2, "...\n222\n333\n...\n", 1, 2, 0, 2},
      {-5, -5, 9, 0, "111\n...\n...\n...\n", 0, 0, 0, 2},
      {0, 3, 2, 9, "...\n...\n...\n444\n", 3, 3, 0, 2},
      {1, 0, 1, 3, ".1.\n.2.\n.3.\n.4.\n", 0, 3, 1, 1},
      {2, 1, 5, 2, "...\n..2\n..3\n...\n", 1, 2, 2, 2},
      {0, 2, 2, 1, "...\n...\n...\n...\n", 4, -1, 3, -1},  // no rows
      {2, 0, 1, 3, "...\n...\n...\n...\n", 4, -1, 3, -1},  // no columns
  };
  for (const auto& c : cases) {
    Surface kept(3, 4);
    kept.ClearDirty();
    kept.CopyArea(Rows(3, 4), c.left, c.first, c.right, c.last);
    const std::string call = "CopyArea(" + std::to_string(c.left) + ", " + std::to_string(c.first) +
                             ", " + std::to_string(c.right) + ", " + std::to_string(c.last) + ")";
    EXPECT_EQ(Picture(kept), c.expected) << call;
    EXPECT_EQ(kept.DirtyFirst(), c.dirty_first) << call;
    EXPECT_EQ(kept.DirtyLast(), c.dirty_last) << call;
    EXPECT_EQ(kept.DirtyLeft(), c.dirty_left) << call;
    EXPECT_EQ(kept.DirtyRight(), c.dirty_right) << call;
  }
  Surface other(4, 4);
  other.CopyArea(Rows(3, 4), 0, 0, 3, 3);
  EXPECT_EQ(Picture(other), "....\n....\n....\n....\n") << "a surface of another size is not copied";
}

TEST(SurfaceTest, PngRoundTripKeepsEveryIndexInAnIndexedFile) {
  // All sixteen colours, in an asymmetric 7x5 picture.
  Surface surface(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) surface.Set(x, y, static_cast<uint8_t>((x * 3 + y * 5) % 16));
  const std::string path = TempPath("round_trip.png");
  ASSERT_TRUE(WritePng(surface, path));

  png_image header;
  std::memset(&header, 0, sizeof header);
  header.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&header, path.c_str()), 0);
  EXPECT_NE(header.format & PNG_FORMAT_FLAG_COLORMAP, 0u) << "not an indexed-colour PNG";
  png_image_free(&header);

  Surface back(1, 1);
  std::string why;
  ASSERT_TRUE(ReadPng(path, back, why)) << why;
  EXPECT_EQ(back.Width(), 7);
  EXPECT_EQ(back.Height(), 5);
  EXPECT_EQ(Picture(back), Picture(surface));
  std::remove(path.c_str());
}

// Writes a plain RGB PNG, as a screenshot tool would.
bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

TEST(SurfaceTest, ReadsAnRgbScreenshotAsPaletteIndices) {
  // 3x2: white, light blue, brown / black, yellow, dark grey.
  const std::vector<uint8_t> rgb = {
      0xFF, 0xFF, 0xFF, 0x55, 0x55, 0xFF, 0xAA, 0x55, 0x00,
      0x00, 0x00, 0x00, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55,
  };
  const std::string path = TempPath("screenshot.png");
  ASSERT_TRUE(WriteRgbPng(path, 3, 2, rgb));
  Surface back(1, 1);
  std::string why;
  ASSERT_TRUE(ReadPng(path, back, why)) << why;
  EXPECT_EQ(Picture(back),
            "F96\n"
            ".E8\n");
  std::remove(path.c_str());
}

TEST(SurfaceTest, ReadPngRejectsAColourOutsideThePalette) {
  std::vector<uint8_t> rgb(3 * 2 * 3, 0x00);
  rgb[(1 * 3 + 2) * 3] = 0x01;  // (2, 1) is 010000: nearly black, not black
  const std::string path = TempPath("off_palette.png");
  ASSERT_TRUE(WriteRgbPng(path, 3, 2, rgb));
  Surface back(1, 1);
  std::string why;
  EXPECT_FALSE(ReadPng(path, back, why));
  EXPECT_NE(why.find("(2, 1)"), std::string::npos) << why;
  EXPECT_EQ(back.Width(), 1) << "a failed read leaves the target alone";
  std::remove(path.c_str());

  why.clear();
  EXPECT_FALSE(ReadPng(TempPath("missing.png"), back, why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace kalvendo::pc
