// Sixel: the 16 palette colours defined once, then for each band of six
// pixel rows each colour's pixels, run-length coded.
#include "hosts/terminal/sixel_image.hpp"

#include <vector>

namespace kalvendo::hosts {

// Turns rows of the picture into one sixel string: size, palette, then bands of six rows. Within a
// band each colour present gets its own pass over the full width; '$' goes back to the band's left
// edge for the next colour, and '-' moves down to the next band.
std::string SixelImage(const pc::Surface& picture, int top, int height) {
  const int width = picture.Width();
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  for (int i = 0; i < 16; ++i) {
    const pc::Rgb c = pc::kPalette[i];
    // Sixel RGB levels run from 0 to 100, rounded here: 170 becomes (17000 + 127) / 255 = 67.
    out += "#" + std::to_string(i) + ";2;" + std::to_string((c.r * 100 + 127) / 255) + ";" +
           std::to_string((c.g * 100 + 127) / 255) + ";" + std::to_string((c.b * 100 + 127) / 255);
  }
  std::vector<char> sixels(width);
  for (int band = 0; band < height; band += 6) {
    bool first_colour = true;
    for (int colour = 0; colour < 16; ++colour) {
      bool any = false;
      for (int x = 0; x < width; ++x) {
        int bits = 0;
        for (int k = 0; k < 6 && band + k < height; ++k) {
          const int y = top + band + k;
          if ((y < picture.Height() ? picture.At(x, y) : 0) == colour) bits |= 1 << k;
        }
        // The lowest bit is the top row: rows 0 and 2 give 5, sent as 'D'.
        sixels[x] = static_cast<char>('?' + bits);
        any = any || bits != 0;
      }
      if (!any) continue;
      if (!first_colour) out += '$';
      first_colour = false;
      out += "#" + std::to_string(colour);
      for (int x = 0; x < width;) {
        int run = 1;
        while (x + run < width && sixels[x + run] == sixels[x]) ++run;
        // A run of three is no shorter when coded.
        out += run > 3 ? "!" + std::to_string(run) + sixels[x] : std::string(run, sixels[x]);
        x += run;
      }
    }
    out += '-';
  }
  return out + "\x1b\\";
}

}  // namespace kalvendo::hosts
