// Checks a screenshot of the window against the picture it must show: the
// picture fills the largest 4:3 rectangle, centred on black, and is sharp.
// A window pixel that lies within one picture pixel must have exactly that
// pixel's palette colour; one that straddles picture pixels of different
// colours must lie between them, channel by channel (a blend of only those).
// At a whole factor every window pixel is of the first kind: pixel-exact.
//
// usage: sharp_compare SCREENSHOT.png PICTURE.png [--prompt-shape-only]
// Prints the picture's rectangle in the window as WxH+X+Y; exit 1 on a
// mismatch, with the first few on stderr.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/scaler.hpp"
#include "support/golden.hpp"

using namespace kalvendo;
using namespace kalvendo::hosts;

namespace {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  pc::Rgb At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

bool ReadRgb(const char* path, RgbImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path) == 0) return false;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  return png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

// Picture pixels first..last that window pixel t of a span of target_size covers.
void Covers(int t, int size, int target_size, int& first, int& last) {
  const int64_t begin = static_cast<int64_t>(t) * size;
  first = static_cast<int>(begin / target_size);
  last = static_cast<int>((begin + size - 1) / target_size);
}

bool Between(uint8_t value, uint8_t a, uint8_t b) {
  return value >= std::min(a, b) && value <= std::max(a, b);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SCREENSHOT.png PICTURE.png [--prompt-shape-only]\n", argv[0]);
    return 2;
  }
  const bool prompt_shape_only = argc > 3 && std::strcmp(argv[3], "--prompt-shape-only") == 0;
  RgbImage shot;
  if (!ReadRgb(argv[1], shot)) {
    std::fprintf(stderr, "cannot read the screenshot %s\n", argv[1]);
    return 1;
  }
  pc::Surface picture(1, 1);
  std::string why;
  if (!ReadPng(argv[2], picture, why)) {
    std::fprintf(stderr, "cannot read the picture %s: %s\n", argv[2], why.c_str());
    return 1;
  }
  const int pw = picture.Width(), ph = picture.Height();
  const PictureRect rect = FitPicture(pw, ph, shot.width, shot.height);

  // The picture's colours as RGB; the prompt (rows 460 on), whose colour is
  // random, takes the colour the window shows in its strokes.
  std::vector<pc::Rgb> expected(static_cast<size_t>(pw) * ph);
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x)
      expected[static_cast<size_t>(y) * pw + x] = pc::kPalette[picture.At(x, y)];
  if (prompt_shape_only) {
    const pc::Surface shape = kalvendo::testing::WithPromptInOneColour(picture);
    bool found = false;
    pc::Rgb prompt{};
    for (int ty = 0; ty < rect.height && !found; ++ty) {
      for (int tx = 0; tx < rect.width && !found; ++tx) {
        int x0, x1, y0, y1;
        Covers(tx, pw, rect.width, x0, x1);
        Covers(ty, ph, rect.height, y0, y1);
        if (y0 < 460 || x0 != x1 || y0 != y1 || shape.At(x0, y0) != 15) continue;
        prompt = shot.At(rect.x + tx, rect.y + ty);
        found = true;
      }
    }
    for (int y = 460; y < ph; ++y)
      for (int x = 0; x < pw; ++x)
        if (shape.At(x, y) != 0) expected[static_cast<size_t>(y) * pw + x] = prompt;
  }

  int wrong = 0;
  const auto report = [&](int tx, int ty, const std::string& what) {
    if (wrong++ < 5) {
      const pc::Rgb got = shot.At(tx, ty);
      std::fprintf(stderr, "window pixel (%d,%d) is %02X%02X%02X: %s\n", tx, ty, got.r, got.g,
                   got.b, what.c_str());
    }
  };
  for (int ty = 0; ty < shot.height; ++ty) {
    for (int tx = 0; tx < shot.width; ++tx) {
      const pc::Rgb got = shot.At(tx, ty);
      const int rx = tx - rect.x, ry = ty - rect.y;
      if (rx < 0 || ry < 0 || rx >= rect.width || ry >= rect.height) {
        if (got.r != 0 || got.g != 0 || got.b != 0)
          report(tx, ty, "outside the picture, not black");
        continue;
      }
      int x0, x1, y0, y1;
      Covers(rx, pw, rect.width, x0, x1);
      Covers(ry, ph, rect.height, y0, y1);
      pc::Rgb low{255, 255, 255}, high{0, 0, 0};
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          const pc::Rgb c = expected[static_cast<size_t>(y) * pw + x];
          low = {std::min(low.r, c.r), std::min(low.g, c.g), std::min(low.b, c.b)};
          high = {std::max(high.r, c.r), std::max(high.g, c.g), std::max(high.b, c.b)};
        }
      }
      const bool exact = low.r == high.r && low.g == high.g && low.b == high.b;
      if (exact && (got.r != low.r || got.g != low.g || got.b != low.b)) {
        report(tx, ty,
               "inside picture pixel (" + std::to_string(x0) + "," + std::to_string(y0) +
                   "), not its colour");
      } else if (!exact && !(Between(got.r, low.r, high.r) && Between(got.g, low.g, high.g) &&
                             Between(got.b, low.b, high.b))) {
        report(tx, ty, "on an edge, not between its picture pixels' colours");
      }
    }
  }
  if (wrong != 0) {
    std::fprintf(stderr, "%d window pixels wrong against %s\n", wrong, argv[2]);
    return 1;
  }
  std::printf("%dx%d+%d+%d\n", rect.width, rect.height, rect.x, rect.y);
  return 0;
}
