// Terminal picture: the frame as cells (symbols) or image bands (pixels),
// compared with what the terminal shows so only the difference is written.
// libchafa chooses the symbols. The sixel and kitty images are our own:
// libchafa 1.12's sixel encoder quantises the palette (its colours come back
// off by a few levels) and its kitty images ask for replies, which would
// arrive as keys; with 16 colours both encoders are short.
#include "hosts/terminal/terminal_picture.hpp"

#include <chafa.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "text/cp866.hpp"
#include "text/utf8.hpp"

namespace kalvendo::platform {

namespace {

// The screen cleared in black (erasing fills with the current background),
// so cells never written are the picture's black, whatever the terminal's
// own background.
constexpr char kClearToBlack[] = "\x1b[0;40m\x1b[2J\x1b[0m";
// The samples a side chafa matches a cell's symbol on.
constexpr int kChafaCell = 8;
constexpr std::pair<int, int> kNeighbours[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
// Strips kept for reuse; more than a frame ever has.
constexpr size_t kMaxStrips = 128;

// ANSI colour numbers of the VGA palette indices (VGA puts blue first, ANSI red).
constexpr uint8_t kAnsiOfVga[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

std::string Sgr(uint8_t fg, uint8_t bg) {
  const int f = kAnsiOfVga[fg & 15], b = kAnsiOfVga[bg & 15];
  return "\x1b[" + std::to_string(f < 8 ? 30 + f : 90 + f - 8) + ";" +
         std::to_string(b < 8 ? 40 + b : 100 + b - 8) + "m";
}

std::string CursorTo(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

uint8_t NearestPaletteIndex(uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  int best = 0, best_distance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    const int dr = r - kPalette[i].r, dg = g - kPalette[i].g, db = b - kPalette[i].b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) best = i, best_distance = distance;
  }
  return static_cast<uint8_t>(best);
}

char32_t Printable(uint8_t cp866) {
  const char32_t ch = Cp866ToUnicode(cp866);
  return ch < 0x20 || ch == 0x7F ? U' ' : ch;
}

bool RowIsBlack(const Surface& picture, int y) {
  const uint8_t* row = picture.Pixels().data() + static_cast<size_t>(y) * picture.Width();
  return std::all_of(row, row + picture.Width(), [](uint8_t p) { return p == 0; });
}

// Where each terminal row's content comes from, top down: a console row
// (>= 0), the strip of the picture that starts at pixel row -(from + 1), or
// nothing (kBlankRow). Console rows up to the last that holds text, then
// the strips below them that are not black, a run of black rows becoming
// one blank row.
constexpr int kBlankRow = INT32_MIN;
std::vector<int> RowSources(const Surface& picture, const Frame& text, int scale) {
  int text_rows = 0;
  for (int y = 0; y < kConsoleRows; ++y) {
    for (int x = 0; x < kConsoleColumns; ++x) {
      if (text.console.chars[y][x] != ' ' && text.console.chars[y][x] != 0) text_rows = y + 1;
    }
  }
  std::vector<int> sources;
  for (int y = 0; y < text_rows; ++y) sources.push_back(y);
  const int strip_height = kCellHeight / scale;
  int y = text_rows * kCellHeight;
  while (y < picture.Height()) {
    int black = 0;
    while (y + black < picture.Height() && RowIsBlack(picture, y + black)) ++black;
    if (y + black == picture.Height()) break;
    if (black >= strip_height) sources.push_back(kBlankRow);
    y += black;
    sources.push_back(-(y + 1));
    y += strip_height;
  }
  return sources;
}

// A symbol canvas one row of `columns` cells high.
ChafaCanvasConfig* NewSymbolConfig(int columns, bool console_font) {
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
  chafa_canvas_config_set_geometry(config, columns, 1);
  chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  // The picture's colours are the palette's already: no contrast boost.
  chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
  chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
  chafa_canvas_config_set_work_factor(config, 1.0f);
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  // Narrow symbols a terminal's fonts have: blocks, box lines, braille; a
  // console font (256 or 512 glyphs) only the full and half blocks.
  const auto tags = console_font ? CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF
                                 : CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_BORDER |
                                       CHAFA_SYMBOL_TAG_BRAILLE;
  chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(tags));
  chafa_symbol_map_remove_by_tags(symbols, static_cast<ChafaSymbolTags>(
                                               CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_AMBIGUOUS));
  chafa_canvas_config_set_symbol_map(config, symbols);
  chafa_symbol_map_unref(symbols);
  return config;
}

// Sixel: the 16 palette colours defined once, then for each band of six
// pixel rows each colour's pixels, run-length coded. Every pixel is painted,
// black too, so the image covers what was there before.
std::string SixelImage(const Surface& picture, int top, int height) {
  const int width = picture.Width();
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  for (int i = 0; i < 16; ++i) {
    const Rgb c = kPalette[i];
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
          if (picture.At(x, top + band + k) == colour) bits |= 1 << k;
        }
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
        out += run > 3 ? "!" + std::to_string(run) + sixels[x] : std::string(run, sixels[x]);
        x += run;
      }
    }
    out += '-';
  }
  return out + "\x1b\\";
}

// Kitty graphics: RGB pixels, compressed, in base64 chunks; no reply wanted (q=2, or
// the terminal's answers would come in as keys), the cursor left in place.
std::string KittyImage(const Surface& picture, int top, int height, int id) {
  static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  constexpr size_t kChunk = 4096;
  const int width = picture.Width();
  std::string rgb;
  rgb.reserve(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = kPalette[picture.At(x, top + y) & 15];
      rgb += static_cast<char>(c.r);
      rgb += static_cast<char>(c.g);
      rgb += static_cast<char>(c.b);
    }
  }
  // zlib-compressed (o=z): a band is mostly black, and over SSH every byte counts.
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
                         ",i=" + std::to_string(id) + (compressed ? ",o=z" : "") + ",q=2,C=1,m=" + (more ? "1" : "0") + ";"
                   : std::string("\x1b_Gm=") + (more ? "1" : "0") + ";";
    out += data.substr(at, kChunk) + "\x1b\\";
  }
  return out;
}

}  // namespace

TerminalPicture::TerminalPicture(TerminalGraphics graphics, bool console_font)
    : graphics_(graphics), console_font_(console_font) {
  // A strip is one row of cells: threads would cost more than they save.
  chafa_set_n_threads(1);
}

TerminalPicture::~TerminalPicture() = default;

void TerminalPicture::Resize(int columns, int rows, int cell_width_px, int cell_height_px) {
  columns_ = columns;
  rows_ = rows;
  cell_width_px_ = cell_width_px;
  cell_height_px_ = cell_height_px;
  redraw_ = true;
}

std::string TerminalPicture::Update(const Frame& frame) {
  const Surface& picture = frame.surface;
  // Pixels need the cell's size; a terminal that does not say gets symbols.
  const bool pixels = graphics_ != TerminalGraphics::kSymbols && cell_width_px_ > 0 && cell_height_px_ > 0;
  return pixels ? PixelFrame(picture) : SymbolFrame(picture, frame);
}

std::string TerminalPicture::Request(const std::string& what) {
  if (!redraw_ && request_ == what) return {};
  redraw_ = false;
  request_ = what;
  shown_.clear();
  shown_pixels_.clear();
  std::string line = what.substr(0, std::max(0, columns_ - 1));
  return "\x1b[0m\x1b[2J\x1b[H" + line;
}

const TerminalPicture::Row& TerminalPicture::StripCells(const Surface& picture, int top_px, int scale) {
  const int columns = kConsoleColumns * scale;
  const int height = kCellHeight / scale;
  const int cell_width = kCellWidth / scale;
  std::vector<uint8_t> pixels(static_cast<size_t>(picture.Width()) * height, 0);
  for (int y = 0; y < height && top_px + y < picture.Height(); ++y) {
    std::memcpy(&pixels[static_cast<size_t>(y) * picture.Width()],
                &picture.Pixels()[static_cast<size_t>(top_px + y) * picture.Width()], picture.Width());
  }
  const auto key = std::make_pair(top_px, scale);
  auto found = strips_.find(key);
  if (found != strips_.end() && found->second.pixels == pixels) return found->second.cells;
  if (strips_.size() >= kMaxStrips) strips_.clear();
  Strip& strip = strips_[key];
  strip.pixels = std::move(pixels);
  strip.cells.assign(columns, Cell{});

  // chafa matches symbols on 8x8 samples a cell; sampled here, with a
  // coloured pixel winning over black, so a thin line keeps its colour
  // rather than being averaged into a darker one. Lines are thickened by a
  // sample each way first, or they would often fall between the symbols.
  const int width_px = columns * kChafaCell;
  std::vector<uint8_t> samples(static_cast<size_t>(width_px) * kChafaCell, 0);
  for (int sy = 0; sy < kChafaCell; ++sy) {
    const int y0 = top_px + sy * height / kChafaCell;
    const int y1 = std::max(y0 + 1, top_px + (sy + 1) * height / kChafaCell);
    for (int sx = 0; sx < width_px; ++sx) {
      const int x0 = sx * cell_width / kChafaCell;
      const int x1 = std::max(x0 + 1, (sx + 1) * cell_width / kChafaCell);
      uint8_t colour = 0;
      for (int y = y0; y < y1 && colour == 0; ++y) {
        for (int x = x0; x < x1 && colour == 0; ++x) colour = picture.At(x, y);
      }
      samples[static_cast<size_t>(sy) * width_px + sx] = colour;
    }
  }
  const std::vector<uint8_t> thin = samples;
  for (int y = 0; y < kChafaCell; ++y) {
    for (int x = 0; x < width_px; ++x) {
      uint8_t& sample = samples[static_cast<size_t>(y) * width_px + x];
      for (const auto& [dx, dy] : kNeighbours) {
        if (sample != 0) break;
        if (x + dx < 0 || x + dx >= width_px || y + dy < 0 || y + dy >= kChafaCell) continue;
        sample = thin[static_cast<size_t>(y + dy) * width_px + x + dx];
      }
    }
  }
  std::vector<uint8_t> rgba(samples.size() * 4);
  for (size_t i = 0; i < samples.size(); ++i) {
    const Rgb colour = kPalette[samples[i] & 15];
    rgba[i * 4] = colour.r;
    rgba[i * 4 + 1] = colour.g;
    rgba[i * 4 + 2] = colour.b;
    rgba[i * 4 + 3] = 255;
  }
  ChafaCanvasConfig* config = NewSymbolConfig(columns, console_font_);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), width_px,
                               kChafaCell, width_px * 4);
  for (int x = 0; x < columns; ++x) {
    gint fg = 0, bg = 0;
    chafa_canvas_get_colors_at(canvas, x, 0, &fg, &bg);
    const char32_t ch = chafa_canvas_get_char_at(canvas, x, 0);
    strip.cells[x] = {ch, NearestPaletteIndex(static_cast<uint32_t>(fg)),
                      NearestPaletteIndex(static_cast<uint32_t>(bg))};
    // Nothing but background: a blank says it with fewer bytes.
    if (ch == U' ' || strip.cells[x].fg == strip.cells[x].bg) strip.cells[x] = {U' ', 7, strip.cells[x].bg};
  }
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  return strip.cells;
}

std::vector<TerminalPicture::Row> TerminalPicture::SymbolRows(const Surface& picture,
                                                              const Frame& text, int scale) {
  const int columns = kConsoleColumns * scale;
  if (columns > columns_) return {};
  const std::vector<int> sources = RowSources(picture, text, scale);
  if (static_cast<int>(sources.size()) > rows_) return {};

  // Drawn text is shown as text: its pixels are left out of the symbols.
  Surface symbols = picture;
  for (const DrawnText& drawn : text.texts) {
    for (int y = drawn.y; y < drawn.y + drawn.height; ++y) {
      for (int x = drawn.x; x < drawn.x + drawn.width; ++x) {
        if (symbols.At(x, y) == drawn.colour) symbols.Set(x, y, 0);
      }
    }
  }
  std::vector<Row> cells(rows_, Row(columns_, Cell{}));
  for (size_t row = 0; row < sources.size(); ++row) {
    const int from = sources[row];
    if (from == kBlankRow) continue;
    if (from >= 0) {
      for (int x = 0; x < kConsoleColumns; ++x) {
        cells[row][x] = {Printable(text.console.chars[from][x]), static_cast<uint8_t>(text.console.attrs[from][x] & 15), 0};
      }
      continue;
    }
    const int top = -from - 1;
    const Row& strip = StripCells(symbols, top, scale);
    std::copy(strip.begin(), strip.end(), cells[row].begin());
    for (const DrawnText& drawn : text.texts) {
      // The row of the middle of its capitals.
      const int middle = drawn.y + drawn.height * 3 / 8;
      if (middle < top || middle >= top + kCellHeight / scale) continue;
      const int first = drawn.x * columns / picture.Width();
      for (size_t i = 0; i < drawn.cp866.size() && first + static_cast<int>(i) < columns; ++i) {
        if (first + static_cast<int>(i) < 0) continue;
        cells[row][first + i] = {Printable(static_cast<uint8_t>(drawn.cp866[i])), drawn.colour, 0};
      }
    }
  }
  return cells;
}

std::string TerminalPicture::SymbolFrame(const Surface& picture, const Frame& text) {
  std::vector<Row> cells;
  for (int scale : {4, 2, 1}) {
    cells = SymbolRows(picture, text, scale);
    if (!cells.empty()) break;
  }
  if (cells.empty()) {
    const size_t needed = RowSources(picture, text, 1).size();
    return Request("Please make the terminal at least " + std::to_string(kConsoleColumns) + "x" +
                   std::to_string(std::max<size_t>(needed, 1)) + " (it is " + std::to_string(columns_) +
                   "x" + std::to_string(rows_) + ")");
  }
  return CellChanges(cells);
}

std::string TerminalPicture::CellChanges(const std::vector<Row>& cells) {
  std::string out;
  if (redraw_ || !request_.empty() || shown_.size() != cells.size()) {
    out = kClearToBlack;
    shown_.assign(cells.size(), Row(columns_, Cell{}));
    redraw_ = false;
    request_.clear();
  }
  int cursor_row = -1, cursor_column = -1;
  int fg = -1, bg = -1;
  for (size_t row = 0; row < cells.size(); ++row) {
    for (size_t x = 0; x < cells[row].size(); ++x) {
      const Cell& cell = cells[row][x];
      if (cell == shown_[row][x]) continue;
      // A blank's foreground does not show.
      if (cell.ch == U' ' && shown_[row][x].ch == U' ' && cell.bg == shown_[row][x].bg) {
        shown_[row][x] = cell;
        continue;
      }
      if (cursor_row != static_cast<int>(row) || cursor_column != static_cast<int>(x)) {
        // Over a short gap of blanks, blanks cost less than a cursor move.
        const auto gap_begin = shown_[row].begin() + std::max(cursor_column, 0);
        const auto gap_end = shown_[row].begin() + static_cast<long>(x);
        const bool blanks = cursor_row == static_cast<int>(row) && x - cursor_column <= 4 &&
                            std::all_of(gap_begin, gap_end, [&](const Cell& c) { return c.ch == U' ' && c.bg == bg; });
        out += blanks ? std::string(x - cursor_column, ' ') : CursorTo(static_cast<int>(row), static_cast<int>(x));
      }
      if (cell.fg != fg || cell.bg != bg) {
        out += Sgr(cell.fg, cell.bg);
        fg = cell.fg;
        bg = cell.bg;
      }
      AppendUtf8(out, cell.ch);
      shown_[row][x] = cell;
      cursor_row = static_cast<int>(row);
      cursor_column = static_cast<int>(x) + 1;
    }
  }
  if (!out.empty()) out += "\x1b[0m";
  return out;
}

std::string TerminalPicture::PixelFrame(const Surface& picture) {
  const int width = picture.Width(), height = picture.Height();
  if (columns_ * cell_width_px_ < width ||
      // One row to spare, so an image ending at the bottom does not scroll.
      (rows_ - 1) * cell_height_px_ < height) {
    const int need_columns = (width + cell_width_px_ - 1) / cell_width_px_;
    const int need_rows = (height + cell_height_px_ - 1) / cell_height_px_ + 1;
    return Request("Please make the terminal at least " + std::to_string(need_columns) + "x" +
                   std::to_string(need_rows) + " (it is " + std::to_string(columns_) + "x" +
                   std::to_string(rows_) + ")");
  }
  std::string out;
  if (redraw_ || !request_.empty() || shown_pixels_.size() != picture.Pixels().size()) {
    out = kClearToBlack;
    if (graphics_ == TerminalGraphics::kKitty) out = "\x1b_Ga=d,d=A,q=2\x1b\\" + out;
    shown_pixels_.assign(picture.Pixels().size(), 0xFF);
    redraw_ = false;
    request_.clear();
  }
  // The cell rows whose picture rows changed.
  int first = -1, last = -1;
  for (int y = 0; y < height; ++y) {
    const size_t offset = static_cast<size_t>(y) * width;
    if (std::equal(picture.Pixels().begin() + offset, picture.Pixels().begin() + offset + width,
                   shown_pixels_.begin() + offset)) {
      continue;
    }
    if (first < 0) first = y / cell_height_px_;
    last = y / cell_height_px_;
  }
  if (first < 0) return out;
  const int top = first * cell_height_px_;
  const int band_rows = last - first + 1;
  const int band_height = std::min(band_rows * cell_height_px_, height - top);
  std::copy(picture.Pixels().begin() + static_cast<size_t>(top) * width,
            picture.Pixels().begin() + static_cast<size_t>(top + band_height) * width,
            shown_pixels_.begin() + static_cast<size_t>(top) * width);
  out += CursorTo(first, 0);
  if (graphics_ == TerminalGraphics::kSixel) {
    out += SixelImage(picture, top, band_height);
  } else {
    // One id for each band's place, so a band sent again replaces its
    // image instead of piling up another.
    const int id = 1 + first * 64 + band_rows;
    out += "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\" + KittyImage(picture, top, band_height, id);
  }
  return out;
}

}  // namespace kalvendo::platform
