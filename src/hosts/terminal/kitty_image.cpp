// Kitty graphics: RGB pixels, zlib-compressed, in base64 chunks, with q=2 so
// the terminal answers nothing (its answers would come in as keys).
#include "hosts/terminal/kitty_image.hpp"

#include <zlib.h>

#include <cstdint>

namespace kalvendo::hosts {

std::string KittyImage(const pc::Surface& picture, int top, int height, int id) {
  static constexpr char kBase64[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  constexpr size_t kChunk = 4096;
  const int width = picture.Width();
  std::string rgb;
  rgb.reserve(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const pc::Rgb c = pc::kPalette[top + y < picture.Height() ? picture.At(x, top + y) & 15 : 0];
      rgb += static_cast<char>(c.r);
      rgb += static_cast<char>(c.g);
      rgb += static_cast<char>(c.b);
    }
  }
  // Compressed (o=z): a band is mostly black, and over SSH every byte counts.
  uLongf packed_size = compressBound(static_cast<uLong>(rgb.size()));
  std::string packed(packed_size, '\0');
  const bool compressed = compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                                    reinterpret_cast<const Bytef*>(rgb.data()),
                                    static_cast<uLong>(rgb.size()), Z_BEST_SPEED) == Z_OK;
  if (compressed) {
    packed.resize(packed_size);
    rgb.swap(packed);
  }
  std::string data;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    const auto byte = [&](size_t k) { return k < rgb.size() ? static_cast<uint8_t>(rgb[k]) : 0u; };
    const uint32_t v = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    data += kBase64[(v >> 18) & 63];
    data += kBase64[(v >> 12) & 63];
    data += i + 1 < rgb.size() ? kBase64[(v >> 6) & 63] : '=';
    data += i + 2 < rgb.size() ? kBase64[v & 63] : '=';
  }
  std::string out;
  for (size_t at = 0; at < data.size(); at += kChunk) {
    const bool more = at + kChunk < data.size();
    out += at == 0 ? "\x1b_Ga=T,f=24,s=" + std::to_string(width) + ",v=" + std::to_string(height) +
                         ",i=" + std::to_string(id) + (compressed ? ",o=z" : "") +
                         ",q=2,C=1,m=" + (more ? "1" : "0") + ";"
                   : std::string("\x1b_Gm=") + (more ? "1" : "0") + ";";
    out += data.substr(at, kChunk) + "\x1b\\";
  }
  return out;
}

namespace {

// The delete command for the images `which` picks, with no reply.
std::string Delete(const std::string& which) { return "\x1b_Ga=d," + which + ",q=2\x1b\\"; }

}  // namespace

std::string KittyDelete(int id) { return Delete("d=I,i=" + std::to_string(id)); }

std::string KittyDeleteAll() { return Delete("d=A"); }

}  // namespace kalvendo::hosts
