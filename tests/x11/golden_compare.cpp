// Compares a screenshot of the real window with a golden screen: finds the
// whole-number scale and the letterbox, samples one pixel per picture pixel
// and compares palette indices.
#include <cstdio>
#include <cstring>
#include <string>

#include "support/golden.hpp"

using kalvendo::pc::Surface;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s SCREENSHOT.png GOLDEN.png ACTUAL.png [--prompt-shape-only]\n",
                 argv[0]);
    return 2;
  }
  const bool prompt_shape_only = argc > 4 && std::strcmp(argv[4], "--prompt-shape-only") == 0;
  Surface shot(1, 1);
  std::string why;
  if (!kalvendo::pc::ReadPng(argv[1], shot, why)) {
    std::fprintf(stderr, "cannot read the screenshot: %s\n", why.c_str());
    return 1;
  }
  const int scale = std::min(shot.Width() / kalvendo::pc::kScreenWidth,
                             shot.Height() / kalvendo::pc::kScreenHeight);
  if (scale < 1) {
    std::fprintf(stderr, "screenshot %dx%d is smaller than the picture\n", shot.Width(),
                 shot.Height());
    return 1;
  }
  const int left = (shot.Width() - kalvendo::pc::kScreenWidth * scale) / 2;
  const int top = (shot.Height() - kalvendo::pc::kScreenHeight * scale) / 2;
  Surface frame;
  int blurred = 0;
  for (int y = 0; y < frame.Height(); ++y) {
    for (int x = 0; x < frame.Width(); ++x) {
      const int sx = left + x * scale, sy = top + y * scale;
      const uint8_t colour = shot.At(sx, sy);
      // Sharp scaling: every screen pixel of the block has the picture pixel's colour.
      blurred += shot.At(sx + scale - 1, sy + scale - 1) != colour;
      frame.Set(x, y, colour);
    }
  }
  if (blurred != 0) {
    std::fprintf(stderr, "%d picture pixels are not uniform blocks at scale %d\n", blurred, scale);
    return 1;
  }
  const std::string failure =
      kalvendo::testing::CompareWithGolden(frame, argv[2], argv[3], prompt_shape_only);
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  std::printf("matches %s at scale %d\n", argv[2], scale);
  return 0;
}
