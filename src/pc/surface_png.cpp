// The surface's PNG form: golden screens and failure reports are indexed
// PNGs with the VGA palette, and screenshots of the real window (plain RGB)
// read back as the same indices. Native builds only: it needs libpng.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "pc/surface.hpp"

namespace kalvendo::pc {

bool WritePng(const Surface& surface, std::FILE* file) {
  png_color colour_map[16];
  for (size_t i = 0; i < kPalette.size(); ++i) {
    colour_map[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface.Width());
  image.height = static_cast<png_uint_32>(surface.Height());
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  const bool ok = png_image_write_to_stdio(&image, file, 0, surface.Pixels().data(),
                                           surface.Width(), colour_map) != 0;
  png_image_free(&image);
  return ok && std::fflush(file) == 0 && std::ferror(file) == 0;
}

bool WritePng(const Surface& surface, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wbe");
  if (file == nullptr) return false;
  const bool written = WritePng(surface, file);
  if (std::fclose(file) == 0 && written) return true;
  std::remove(path.c_str());
  return false;
}

bool ReadPng(const std::string& path, Surface& out, std::string& why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    why = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  // Decoding every kind of PNG to RGBA and matching colours covers both our
  // own indexed files and screenshots; the palette's colours are distinct,
  // so each colour names exactly one index.
  image.format = PNG_FORMAT_RGBA;
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
    why = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  Surface result(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
      const auto match = std::find_if(kPalette.begin(), kPalette.end(), [&](const Rgb& c) {
        return c.r == p[0] && c.g == p[1] && c.b == p[2];
      });
      if (p[3] != 0xFF || match == kPalette.end()) {
        char colour[16];
        std::snprintf(colour, sizeof colour, "%02X%02X%02X%02X", p[0], p[1], p[2], p[3]);
        why = path + ": pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has colour " +
              colour + " (RGBA), not a palette colour";
        return false;
      }
      result.Set(x, y, static_cast<uint8_t>(match - kPalette.begin()));
    }
  }
  out = std::move(result);
  return true;
}

}  // namespace kalvendo::pc
