// fontconv: turns Debian's console fonts (PSF1/PSF2, gzip-compressed, with
// a Unicode table) and a Hershey font (JHF) into the C++ tables declared in
// fonts.hpp. Runs at build time; any glyph it cannot find fails the build, so
// a missing character never turns silently into a blank cell.
//
//   fontconv FONT16.psf.gz FONT8.psf.gz HERSHEY.jhf OUT.cpp
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pc/fonts/fonts.hpp"
#include "text/cp866.hpp"
#include "text/utf8.hpp"

namespace {

using kalvendo::Cp866ToUnicode;
using kalvendo::DecodeUtf8Char;
using kalvendo::Utf8Char;
using kalvendo::pc::fonts::kPenUp;
using kalvendo::pc::fonts::kStrokeFirst;
using kalvendo::pc::fonts::kStrokeLast;

struct BitmapFont {
  std::string name;
  int width = 0;
  int height = 0;
  int bytes_per_row = 0;
  std::vector<uint8_t> bitmaps;         // glyph after glyph, row after row
  std::map<char32_t, size_t> glyph_of;  // first glyph listed for a code point
};

struct HersheyPoint {
  int x, y;
};

struct HersheyGlyph {
  int left, right;
  std::vector<HersheyPoint> points;
};

// Every failure ends here: the build stops with the reason.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "fontconv: %s\n", message.c_str());
  std::exit(1);
}

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::vector<uint8_t> ReadGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) Fail("cannot open " + path);
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  int got;
  while ((got = gzread(file, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + got);
  const bool failed = got < 0;
  gzclose(file);
  if (failed) Fail("cannot read " + path);
  return data;
}

uint32_t Le32(const std::vector<uint8_t>& data, size_t at) {
  return data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
         static_cast<uint32_t>(data[at + 3]) << 24;
}

BitmapFont ReadPsf(const std::string& path) {
  const std::vector<uint8_t> data = ReadGzip(path);
  BitmapFont font;
  font.name = std::filesystem::path(path).filename().string();
  size_t glyph_count = 0;
  size_t glyphs_at = 0;
  bool has_table = false;
  bool utf8_table = false;
  if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
    const uint8_t mode = data[2];
    font.width = 8;
    font.height = data[3];
    glyph_count = (mode & 0x01) ? 512 : 256;
    glyphs_at = 4;
    has_table = (mode & 0x06) != 0;
  } else if (data.size() >= 32 && Le32(data, 0) == 0x864AB572) {
    glyphs_at = Le32(data, 8);
    has_table = (Le32(data, 12) & 0x01) != 0;
    glyph_count = Le32(data, 16);
    font.height = static_cast<int>(Le32(data, 24));
    font.width = static_cast<int>(Le32(data, 28));
    utf8_table = true;
    if (Le32(data, 20) != static_cast<uint32_t>(font.height * ((font.width + 7) / 8)))
      Fail(font.name + ": glyph size does not match its width and height");
  } else {
    Fail(path + " is not a PSF font");
  }
  if (font.width < 1 || font.width > 8)
    Fail(font.name + ": glyphs are " + std::to_string(font.width) +
         " pixels wide, at most 8 fit a cell");
  font.bytes_per_row = (font.width + 7) / 8;
  const size_t glyph_bytes = static_cast<size_t>(font.height) * font.bytes_per_row;
  const size_t table_at = glyphs_at + glyph_count * glyph_bytes;
  if (table_at > data.size()) Fail(font.name + ": file ends inside the glyphs");
  if (!has_table)
    Fail(font.name + ": has no Unicode table, so its glyphs cannot be matched to code page 866");
  font.bitmaps.assign(data.begin() + glyphs_at, data.begin() + table_at);

  // Each glyph's entry lists single code points, then (after a separator)
  // combining sequences, which a single cell cannot use.
  size_t at = table_at;
  for (size_t glyph = 0; glyph < glyph_count; ++glyph) {
    bool in_sequences = false;
    for (;;) {
      if (at >= data.size()) Fail(font.name + ": Unicode table ends early");
      char32_t cp;
      if (utf8_table) {
        if (data[at] == 0xFF) {
          ++at;
          break;
        }
        if (data[at] == 0xFE) {
          ++at;
          in_sequences = true;
          continue;
        }
        const Utf8Char next = DecodeUtf8Char(
            std::string_view(reinterpret_cast<const char*>(data.data()) + at, data.size() - at));
        if (!next.valid) Fail(font.name + ": broken UTF-8 in the Unicode table");
        cp = next.code_point;
        at += next.length;
      } else {
        if (at + 1 >= data.size()) Fail(font.name + ": Unicode table ends early");
        cp = data[at] | data[at + 1] << 8;
        at += 2;
        if (cp == 0xFFFF) break;
        if (cp == 0xFFFE) {
          in_sequences = true;
          continue;
        }
      }
      if (!in_sequences) font.glyph_of.emplace(cp, glyph);
    }
  }
  return font;
}

// The console-setup VGA fonts draw the PC's triangles for 0x10 and 0x11 but
// list them only as U+25B6/U+25C0; no 8-pixel-high console font in Debian
// lists the pointers U+25BA/U+25C4 that the code page table names.
constexpr std::pair<char32_t, char32_t> kStandIns[] = {{0x25BA, 0x25B6}, {0x25C4, 0x25C0}};

std::optional<size_t> FindGlyph(const BitmapFont& font, char32_t cp) {
  if (auto it = font.glyph_of.find(cp); it != font.glyph_of.end()) return it->second;
  for (const auto& [wanted, stand_in] : kStandIns) {
    if (wanted != cp) continue;
    if (auto it = font.glyph_of.find(stand_in); it != font.glyph_of.end()) return it->second;
  }
  return std::nullopt;
}

// Cells for all 256 codes, rows left-aligned with the top bit leftmost.
std::vector<std::vector<uint8_t>> CellsFor(const BitmapFont& font, int height) {
  if (font.height != height)
    Fail(font.name + ": glyphs are " + std::to_string(font.height) +
         " rows high, this table needs " + std::to_string(height));
  std::vector<std::vector<uint8_t>> cells(256, std::vector<uint8_t>(height, 0));
  std::string missing;
  for (int code = 1; code < 256; ++code) {  // code 0 is the blank cell
    const char32_t cp = Cp866ToUnicode(static_cast<uint8_t>(code));
    const std::optional<size_t> glyph = FindGlyph(font, cp);
    if (!glyph) {
      missing += " " + Hex(code, 2) + "(U+" + Hex(cp, 4) + ")";
      continue;
    }
    const uint8_t* rows = &font.bitmaps[*glyph * height * font.bytes_per_row];
    for (int row = 0; row < height; ++row) cells[code][row] = rows[row * font.bytes_per_row];
  }
  if (!missing.empty()) Fail(font.name + ": no glyph for code page 866 codes" + missing);
  for (int code : {0x20, 0xFF}) {
    for (uint8_t bits : cells[code])
      if (bits != 0)
        Fail(font.name + ": the space glyph for code " + Hex(code, 2) + " is not blank");
  }
  return cells;
}

// JHF: per glyph a 5-character id, a 3-character count of coordinate pairs
// (the bounds included), then the pairs, each coordinate a character minus
// 'R'; " R" lifts the pen. Long glyphs wrap onto following lines.
std::vector<HersheyGlyph> ReadJhf(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot open " + path);
  const std::string name = std::filesystem::path(path).filename().string();
  std::vector<HersheyGlyph> glyphs;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.size() < 8) Fail(name + ": short glyph line " + std::to_string(glyphs.size() + 1));
    int pairs = 0;
    try {
      pairs = std::stoi(line.substr(5, 3));
    } catch (const std::exception&) {
      Fail(name + ": bad vertex count in glyph " + std::to_string(glyphs.size() + 1));
    }
    std::string body = line.substr(8);
    while (static_cast<int>(body.size()) < 2 * pairs && std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      body += line;
    }
    if (pairs < 1 || static_cast<int>(body.size()) != 2 * pairs)
      Fail(name + ": glyph " + std::to_string(glyphs.size() + 1) + " does not hold its " +
           std::to_string(pairs) + " pairs");
    HersheyGlyph glyph{body[0] - 'R', body[1] - 'R', {}};
    for (int k = 1; k < pairs; ++k) {
      const char cx = body[2 * k];
      const char cy = body[2 * k + 1];
      if (cx == ' ' && cy == 'R') {
        glyph.points.push_back({kPenUp, 0});
      } else {
        glyph.points.push_back({cx - 'R', cy - 'R'});
      }
    }
    glyphs.push_back(std::move(glyph));
  }
  return glyphs;
}

// Hershey's Roman capitals stand on y = 9 (file units, y down); the tables
// want the baseline at y = 0.
constexpr int kHersheyBaseline = 9;

void EmitCells(std::ostringstream& out, const char* table,
               const std::vector<std::vector<uint8_t>>& cells) {
  out << "const uint8_t " << table << "[256][" << cells[0].size() << "] = {\n";
  for (size_t code = 0; code < cells.size(); ++code) {
    out << "    {";
    for (size_t row = 0; row < cells[code].size(); ++row)
      out << (row ? ", " : "") << "0x" << Hex(cells[code][row], 2);
    out << "},  // " << Hex(static_cast<uint32_t>(code), 2);
    if (code != 0) out << " U+" << Hex(Cp866ToUnicode(static_cast<uint8_t>(code)), 4);
    out << "\n";
  }
  out << "};\n\n";
}

std::string Generate(const BitmapFont& font16, const BitmapFont& font8,
                     const std::string& stroke_name, const std::vector<HersheyGlyph>& strokes) {
  const auto cells16 = CellsFor(font16, 16);
  const auto cells8 = CellsFor(font8, 8);
  constexpr size_t kStrokeCount = kStrokeLast - kStrokeFirst + 1;
  // Debian's rowmans.jhf carries one more glyph (a small circle) after '~'.
  if (strokes.size() < kStrokeCount)
    Fail(stroke_name + ": holds " + std::to_string(strokes.size()) + " glyphs, needs " +
         std::to_string(kStrokeCount) + " for ASCII 32..126");

  std::ostringstream out;
  out << "// Generated by fontconv from " << font16.name << ", " << font8.name << " and "
      << stroke_name << ". Do not edit.\n"
      << "#include \"pc/fonts/fonts.hpp\"\n\n"
      << "namespace kalvendo::pc::fonts {\n\n";
  EmitCells(out, "kCell16", cells16);
  EmitCells(out, "kCell8", cells8);

  std::ostringstream points;
  out << "const StrokeGlyph kStrokeGlyphs[" << kStrokeCount << "] = {\n";
  size_t first = 0;
  for (int c = kStrokeFirst; c <= kStrokeLast; ++c) {
    const HersheyGlyph& glyph = strokes[c - kStrokeFirst];
    if (first + glyph.points.size() > 0xFFFF)
      Fail(stroke_name + ": too many points for 16-bit indices");
    out << "    {" << glyph.left << ", " << glyph.right << ", " << first << ", "
        << glyph.points.size() << "},  // "
        << (c == ' '    ? "space"
            : c == '\\' ? "backslash"
                        : std::string(1, static_cast<char>(c)))
        << "\n";
    points << "    ";
    for (const HersheyPoint& p : glyph.points) {
      if (p.x == kPenUp) {
        points << "{kPenUp, 0}, ";
      } else {
        points << "{" << p.x << ", " << p.y - kHersheyBaseline << "}, ";
      }
    }
    points << "// " << Hex(static_cast<uint32_t>(c), 2) << "\n";
    first += glyph.points.size();
  }
  out << "};\n\n";
  if (first == 0) Fail(stroke_name + ": holds no strokes");
  out << "const StrokePoint kStrokePoints[" << first << "] = {\n"
      << points.str() << "};\n\n"
      << "}  // namespace kalvendo::pc::fonts\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: fontconv FONT16.psf.gz FONT8.psf.gz HERSHEY.jhf OUT.cpp\n");
    return 2;
  }
  const BitmapFont font16 = ReadPsf(argv[1]);
  const BitmapFont font8 = ReadPsf(argv[2]);
  const std::vector<HersheyGlyph> strokes = ReadJhf(argv[3]);
  const std::string text =
      Generate(font16, font8, std::filesystem::path(argv[3]).filename().string(), strokes);

  // Written aside and renamed, so a failed run never leaves a half table
  // that the build would take as up to date.
  const std::string out_path = argv[4];
  const std::string temp_path = out_path + ".tmp";
  {
    std::ofstream out(temp_path, std::ios::binary);
    out << text;
    if (!out.flush()) Fail("cannot write " + temp_path);
  }
  std::error_code error;
  std::filesystem::rename(temp_path, out_path, error);
  if (error) Fail("cannot write " + out_path + ": " + error.message());
  return 0;
}
