// The icon generator: draws the Kalvendo icon (the picture of kalvendo.svg)
// at the hicolor PNG sizes and writes the window icon as a C++ header, so
// no icon bitmap is kept in the repository.
//
// usage: icongen ICON_DIR HEADER
//   writes ICON_DIR/NxN/apps/kalvendo.png for N = 16, 32, 48, 64, 128, 256
//   and HEADER (the pictures of every size as RGBA bytes, for the window).
// usage: icongen --page DIR
//   writes the web page's icons DIR/kalvendo-N.png for N = 32 (favicon),
//   180 (home screen), 192 and 512 (the app manifest).
//
// Shapes are drawn in the SVG's 256-unit square and anti-aliased by their
// distance from each pixel centre. Below 256 pixels the strokes keep a least
// width, so the curves stay visible at 16 and 32 pixels.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kUnits = 256;  // the SVG's view box
constexpr int kWindowIconSize = 64;
constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int kPageSizes[] = {32, 180, 192, 512};

struct Colour {
  double r, g, b;  // 0..1
};

// The picture, in the SVG's units; see kalvendo.svg for the same numbers.
constexpr double kBoxLeft = 8, kBoxSide = 240, kBoxRadius = 40;
constexpr double kAxisY = 128, kAxisLeft = 20, kAxisRight = 236, kAxisWidth = 8;
constexpr double kChartLeft = 24, kChartRight = 232;
constexpr double kCurveAmplitude = 68, kCurveWidth = 10;
constexpr double kLeastCurveWidthPx = 1.5, kLeastAxisWidthPx = 1.25;

struct Curve {
  double cycle_units;  // one whole wave
  double rising_at;    // x where it crosses the axis going up
  Colour colour;
};

constexpr Curve kCurves[] = {
    {138, -33.5, {1, 1.0 / 3, 1.0 / 3}},  // physical, #FF5555
    {168, -4, {1.0 / 3, 1, 1.0 / 3}},     // emotional, #55FF55
    {198, -141, {1.0 / 3, 1.0 / 3, 1}},   // intellectual, #5555FF: falls at -42
};

struct Pixel {
  double r = 0, g = 0, b = 0, a = 0;  // premultiplied
};

void Over(Pixel& p, Colour c, double coverage) {
  if (coverage <= 0) return;
  p.r = c.r * coverage + p.r * (1 - coverage);
  p.g = c.g * coverage + p.g * (1 - coverage);
  p.b = c.b * coverage + p.b * (1 - coverage);
  p.a = coverage + p.a * (1 - coverage);
}

// Coverage of a pixel whose centre lies `distance_px` outside an edge.
double Coverage(double distance_px) { return std::clamp(0.5 - distance_px, 0.0, 1.0); }

double RoundedBoxDistance(double x, double y) {
  const double half = kBoxSide / 2, centre = kBoxLeft + half;
  const double qx = std::abs(x - centre) - (half - kBoxRadius);
  const double qy = std::abs(y - centre) - (half - kBoxRadius);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - kBoxRadius;
}

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// A curve as a fine polyline over the chart and a little beyond.
std::vector<double> CurveYs(const Curve& curve, double step) {
  std::vector<double> ys;
  for (double x = kChartLeft - 8; x <= kChartRight + 8 + step; x += step)
    ys.push_back(kAxisY -
                 kCurveAmplitude * std::sin(2 * kPi * (x - curve.rising_at) / curve.cycle_units));
  return ys;
}

std::vector<std::uint8_t> Draw(int size) {
  const double px_per_unit = size / kUnits;
  const double curve_half = std::max(kCurveWidth, kLeastCurveWidthPx / px_per_unit) / 2;
  const double axis_half = std::max(kAxisWidth, kLeastAxisWidthPx / px_per_unit) / 2;
  const double step = 0.25;
  std::vector<std::vector<double>> curve_ys;
  for (const Curve& curve : kCurves) curve_ys.push_back(CurveYs(curve, step));

  std::vector<std::uint8_t> rgba(static_cast<size_t>(size) * size * 4);
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < size; ++col) {
      const double x = (col + 0.5) / px_per_unit, y = (row + 0.5) / px_per_unit;
      Pixel p;
      Over(p, {0, 0, 0}, Coverage(RoundedBoxDistance(x, y) * px_per_unit));
      const double axis_distance =
          std::max(std::abs(y - kAxisY) - axis_half, std::max(kAxisLeft - x, x - kAxisRight));
      Over(p, {1, 1, 1}, Coverage(axis_distance * px_per_unit));
      const double clip = Coverage(std::max(kChartLeft - x, x - kChartRight) * px_per_unit);
      for (size_t c = 0; c < curve_ys.size(); ++c) {
        const std::vector<double>& ys = curve_ys[c];
        const double reach = curve_half + 1 / px_per_unit;
        const double from_x = kChartLeft - 8;
        const int first = std::max(0, static_cast<int>((x - reach - from_x) / step));
        const int last = std::min(static_cast<int>(ys.size()) - 1,
                                  static_cast<int>((x + reach - from_x) / step) + 1);
        double distance = 1e9;
        for (int i = first; i < last; ++i)
          distance = std::min(distance, SegmentDistance(x, y, from_x + i * step, ys[i],
                                                        from_x + (i + 1) * step, ys[i + 1]));
        Over(p, kCurves[c].colour, clip * Coverage((distance - curve_half) * px_per_unit));
      }
      std::uint8_t* out = &rgba[(static_cast<size_t>(row) * size + col) * 4];
      auto byte = [](double v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
      };
      out[0] = byte(p.a > 0 ? p.r / p.a : 0);
      out[1] = byte(p.a > 0 ? p.g / p.a : 0);
      out[2] = byte(p.a > 0 ? p.b / p.a : 0);
      out[3] = byte(p.a);
    }
  }
  return rgba;
}

bool WritePng(const std::filesystem::path& path, int size, const std::vector<std::uint8_t>& rgba) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int row = 0; row < size; ++row)
    png_write_row(png, &rgba[static_cast<size_t>(row) * size * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// The icons of every size, one after another from the smallest, for the
// window (the window system picks the size that suits each place).
bool WriteHeader(const std::filesystem::path& path,
                 const std::vector<std::vector<std::uint8_t>>& icons) {
  std::ofstream out(path);
  out << "// Generated by icongen (packaging/icongen.cpp); do not edit.\n"
         "// The Kalvendo icon for the program's window at every size, smallest first:\n"
         "// rows from the top, four bytes a pixel in the order R, G, B, A\n"
         "// (SDL_PIXELFORMAT_RGBA32).\n"
         "#pragma once\n\n#include <cstddef>\n#include <cstdint>\n\nnamespace kalvendo {\n\n"
         "inline constexpr int kWindowIconSizes[] = {";
  size_t total = 0, offset = 0;
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    out << (i == 0 ? "" : ", ") << kSizes[i];
    if (kSizes[i] == kWindowIconSize) offset = total;
    total += icons[i].size();
  }
  out << "};\n"
         "inline constexpr std::uint8_t kWindowIconSet["
      << total << "] = {\n";
  size_t n = 0;
  for (const std::vector<std::uint8_t>& rgba : icons) {
    for (const std::uint8_t byte : rgba) {
      out << (n % 16 == 0 ? "    " : " ") << static_cast<int>(byte) << ",";
      if (n++ % 16 == 15) out << "\n";
    }
  }
  out << "};\n"
         "// The one size for where only one is taken.\n"
         "inline constexpr int kWindowIconSize = "
      << kWindowIconSize
      << ";\n"
         "inline constexpr const std::uint8_t* kWindowIconRgba = kWindowIconSet + "
      << offset << ";\n\n}  // namespace kalvendo\n";
  return static_cast<bool>(out.flush());
}

}  // namespace

static int WritePageIcons(const std::filesystem::path& dir) {
  for (int size : kPageSizes) {
    const std::filesystem::path file = dir / ("kalvendo-" + std::to_string(size) + ".png");
    if (!WritePng(file, size, Draw(size))) {
      std::fprintf(stderr, "icongen: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icongen ICON_DIR HEADER | icongen --page DIR\n");
    return 2;
  }
  if (std::string(argv[1]) == "--page") return WritePageIcons(argv[2]);
  const std::filesystem::path dir = argv[1];
  const std::filesystem::path header = argv[2];
  std::vector<std::vector<std::uint8_t>> icons;
  for (int size : kSizes) {
    const std::filesystem::path apps =
        dir / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::error_code error;
    std::filesystem::create_directories(apps, error);
    icons.push_back(Draw(size));
    if (error || !WritePng(apps / "kalvendo.png", size, icons.back())) {
      std::fprintf(stderr, "icongen: cannot write %s\n", (apps / "kalvendo.png").c_str());
      return 1;
    }
  }
  if (!WriteHeader(header, icons)) {
    std::fprintf(stderr, "icongen: cannot write %s\n", header.c_str());
    return 1;
  }
  return 0;
}
