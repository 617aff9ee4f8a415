// Terminal picture with symbols: which terminal row shows what (console
// text, a strip of the picture, a blank), and the strips' cells as libchafa
// chooses their symbols.
#include <chafa.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "hosts/common/changed_rows.hpp"
#include "hosts/terminal/terminal_picture.hpp"
#include "text/cp866.hpp"

namespace kalvendo::hosts {

namespace {

// The samples a side chafa matches a cell's symbol on.
constexpr int kChafaCell = 8;
constexpr std::pair<int, int> kNeighbours[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
// Strips kept for reuse; more than a frame ever has.
constexpr size_t kMaxStrips = 128;

uint8_t NearestPaletteIndex(uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  int best = 0, best_distance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    const int dr = r - pc::kPalette[i].r, dg = g - pc::kPalette[i].g, db = b - pc::kPalette[i].b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) best = i, best_distance = distance;
  }
  return static_cast<uint8_t>(best);
}

char32_t Printable(uint8_t cp866) {
  const char32_t ch = Cp866ToUnicode(cp866);
  return ch < 0x20 || ch == 0x7F ? U' ' : ch;
}

bool RowIsBlack(const pc::Surface& picture, int y, int from = 0, int to = INT_MAX) {
  const uint8_t* row = picture.Pixels().data() + static_cast<size_t>(y) * picture.Width();
  to = std::min(to, picture.Width() - 1);
  // Every pixel looked at (no early way out), which the compiler does many at a time.
  uint8_t any = 0;
  for (int x = std::max(from, 0); x <= to; ++x) any |= row[x];
  return any == 0;
}

// Where each terminal row's content comes from, top down: a console row
// (>= 0), the strip of the picture that starts at pixel row -(from + 1), or
// nothing (kBlankRow). Console rows up to the last that holds text, then
// the strips below them that are not black, a run of black rows becoming
// one blank row.
constexpr int kBlankRow = INT32_MIN;
std::vector<int> RowSources(const pc::Surface& picture, const pc::Frame& text, int scale,
                            std::vector<bool>* black_rows = nullptr) {
  if (black_rows != nullptr) {
    black_rows->resize(picture.Height());
    for (int y = 0; y < picture.Height(); ++y) (*black_rows)[y] = RowIsBlack(picture, y);
  }
  int text_rows = 0;
  for (int y = 0; y < pc::kConsoleRows; ++y) {
    for (int x = 0; x < pc::kConsoleColumns; ++x) {
      if (text.console.chars[y][x] != ' ' && text.console.chars[y][x] != 0) text_rows = y + 1;
    }
  }
  std::vector<int> sources;
  for (int y = 0; y < text_rows; ++y) sources.push_back(y);
  const int strip_height = pc::kCellHeight / scale;
  int y = text_rows * pc::kCellHeight;
  const auto is_black = [&](int row) {
    return black_rows != nullptr ? static_cast<bool>((*black_rows)[row]) : RowIsBlack(picture, row);
  };
  while (y < picture.Height()) {
    int black = 0;
    while (y + black < picture.Height() && is_black(y + black)) ++black;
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
  const auto tags = console_font
                        ? CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF
                        : CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_BLOCK |
                              CHAFA_SYMBOL_TAG_BORDER | CHAFA_SYMBOL_TAG_BRAILLE;
  chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(tags));
  chafa_symbol_map_remove_by_tags(
      symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_AMBIGUOUS));
  chafa_canvas_config_set_symbol_map(config, symbols);
  chafa_symbol_map_unref(symbols);
  return config;
}

}  // namespace

const TerminalPicture::Row& TerminalPicture::StripCells(const pc::Frame& frame, int top_px,
                                                        int scale, TargetArea maybe) {
  const pc::Surface& picture = frame.surface;
  const int columns = pc::kConsoleColumns * scale;
  const int height = pc::kCellHeight / scale;
  const int cell_width = pc::kCellWidth / scale;
  const int width = picture.Width();
  const int rows = std::clamp(picture.Height() - top_px, 0, height);
  // Drawn text is shown as text: its pixels are left out of the symbols.
  // The picture's row y as the strip takes it, columns [from, to], into `row`.
  const auto take_row = [&](int y, uint8_t* row, int from = 0, int to = INT_MAX) {
    to = std::min(to, width - 1);
    std::memcpy(row + from, &picture.Pixels()[static_cast<size_t>(top_px + y) * width + from],
                static_cast<size_t>(to - from + 1));
    for (const pc::DrawnText& drawn : frame.texts) {
      if (top_px + y < drawn.y || top_px + y >= drawn.y + drawn.height) continue;
      const int x1 = std::min(drawn.x + drawn.width - 1, to);
      // Without a branch, so that the compiler does many at a time.
      const uint8_t colour = drawn.colour;
      for (int x = std::max(drawn.x, from); x <= x1; ++x) row[x] = row[x] == colour ? 0 : row[x];
    }
  };
  const auto key = std::make_pair(top_px, scale);
  Strip* const found = FindStrip(key);
  // The strip kept for this place, if its pixels are the picture's: compared
  // a row at a time through one row's room, only where they may differ (the
  // blink's strip is found so, in the prompt's few rows and columns).
  if (found != nullptr && found->pixels.size() == static_cast<size_t>(width) * height) {
    row_room_.resize(width);
    const int from_x = std::max(maybe.columns.first, 0);
    const int to_x = std::min(maybe.columns.last, width - 1);
    const int from_y = std::max(maybe.rows.first - top_px, 0);
    const int to_y = std::min(maybe.rows.last - top_px, height - 1);
    bool same = true;
    for (int y = from_y; y <= to_y && y < rows && from_x <= to_x && same; ++y) {
      take_row(y, row_room_.data(), from_x, to_x);
      same = std::memcmp(row_room_.data() + from_x,
                         &found->pixels[static_cast<size_t>(y) * width + from_x],
                         static_cast<size_t>(to_x - from_x + 1)) == 0;
    }
    for (int y = std::max(rows, from_y); y <= to_y && from_x <= to_x && same; ++y) {
      const uint8_t* kept = &found->pixels[static_cast<size_t>(y) * width];
      same = std::all_of(kept + from_x, kept + to_x + 1, [](uint8_t p) { return p == 0; });
    }
    if (same) return found->cells;
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < rows; ++y) take_row(y, &pixels[static_cast<size_t>(y) * width]);
  if (strips_.size() >= kMaxStrips) {
    strips_.clear();
    recent_ = {};
  }
  Strip& strip = strips_[key];
  strip.pixels = std::move(pixels);
  strip.cells.assign(columns, Cell{});
  const std::vector<uint8_t>& strip_pixels = strip.pixels;

  // chafa matches symbols on 8x8 samples a cell; sampled here, with a
  // coloured pixel winning over black, so a thin line keeps its colour
  // rather than being averaged into a darker one. Lines are thickened by a
  // sample each way first, or they would often fall between the symbols.
  const int width_px = columns * kChafaCell;
  std::vector<uint8_t> samples(static_cast<size_t>(width_px) * kChafaCell, 0);
  for (int sy = 0; sy < kChafaCell; ++sy) {
    const int y0 = sy * height / kChafaCell;
    const int y1 = std::max(y0 + 1, (sy + 1) * height / kChafaCell);
    for (int sx = 0; sx < width_px; ++sx) {
      const int x0 = sx * cell_width / kChafaCell;
      const int x1 = std::max(x0 + 1, (sx + 1) * cell_width / kChafaCell);
      uint8_t colour = 0;
      for (int y = y0; y < y1 && colour == 0; ++y) {
        for (int x = x0; x < x1 && colour == 0 && x < width; ++x)
          colour = strip_pixels[static_cast<size_t>(y) * width + x];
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
    const pc::Rgb colour = pc::kPalette[samples[i] & 15];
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
    if (ch == U' ' || strip.cells[x].fg == strip.cells[x].bg)
      strip.cells[x] = {U' ', 7, strip.cells[x].bg};
  }
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  return strip.cells;
}

TerminalPicture::Strip* TerminalPicture::FindStrip(std::pair<int, int> key) {
  for (const auto& [recent_key, strip] : recent_) {
    if (strip != nullptr && recent_key == key) return strip;
  }
  const auto found = strips_.find(key);
  if (found == strips_.end()) return nullptr;
  recent_[recent_next_] = {key, &found->second};
  recent_next_ ^= 1;
  return &found->second;
}

std::vector<TerminalPicture::Row> TerminalPicture::SymbolRows(const pc::Frame& frame, int scale) {
  const int columns = pc::kConsoleColumns * scale;
  if (columns > columns_) return {};
  Layout layout;
  layout.sources = RowSources(frame.surface, frame, scale, &layout.black);
  if (static_cast<int>(layout.sources.size()) > rows_) return {};
  layout.scale = scale;
  // In the middle of a larger terminal; across, and down by a whole
  // screen's rows so the picture does not move as the screen fills.
  layout.left = (columns_ - columns) / 2;
  layout.above = std::clamp((rows_ - pc::kConsoleRows * scale) / 2, 0,
                            rows_ - static_cast<int>(layout.sources.size()));
  layout.console = frame.console;
  layout.texts = frame.texts;
  layout_ = std::move(layout);
  std::vector<Row> cells(rows_, Row(columns_, Cell{}));
  for (size_t source = 0; source < layout_.sources.size(); ++source) {
    SymbolRow(frame, source, cells[layout_.above + source]);
  }
  return cells;
}

namespace {

// The cells a text's characters take, one each from the cell its left edge
// falls in (however narrow its font).
Span TextCells(const pc::DrawnText& text, int columns, int width) {
  const int first = text.x * columns / width;
  return {first, first + static_cast<int>(text.cp866.size()) - 1};
}

// The strip cells whose symbols pixel columns `px` can change: those over
// them, and one each side (a line is thickened into its neighbour's
// samples). Empty for no columns.
Span CellsOver(Span px, int columns, int width) {
  if (px.last < px.first) return {0, -1};
  return {px.first * columns / width - 1, px.last * columns / width + 1};
}

// Whether a text is shown in the strip of picture rows [top, top + height):
// the one that holds the middle of its capitals.
bool ShownInStrip(const pc::DrawnText& text, int top, int height) {
  const int middle = text.y + text.height * 3 / 8;
  return middle >= top && middle < top + height;
}

}  // namespace

void TerminalPicture::TextIntoCells(const pc::DrawnText& text, int width, Span range,
                                    Row& cells) const {
  const int first = TextCells(text, pc::kConsoleColumns * layout_.scale, width).first;
  for (size_t i = 0; i < text.cp866.size(); ++i) {
    const int at = first + static_cast<int>(i);
    if (at < range.first || at > range.last) continue;
    cells[layout_.left + at] = {Printable(static_cast<uint8_t>(text.cp866[i])), text.colour, 0};
  }
}

void TerminalPicture::SymbolRow(const pc::Frame& frame, size_t source, Row& cells, TargetArea maybe,
                                Span range) {
  const int scale = layout_.scale;
  const int columns = pc::kConsoleColumns * scale;
  const int left = layout_.left;
  const int from = layout_.sources[source];
  range = {std::max(range.first, 0), std::min(range.last, columns - 1)};
  if (range.first == 0 && range.last == columns - 1) {
    cells.assign(columns_, Cell{});
  } else {
    cells.resize(columns_);
  }
  if (from == kBlankRow) return;
  if (from >= 0) {
    for (int x = 0; x < pc::kConsoleColumns; ++x) {
      cells[left + x] = {Printable(frame.console.chars[from][x]),
                         static_cast<uint8_t>(frame.console.attrs[from][x] & 15), 0};
    }
    return;
  }
  const int top = -from - 1;
  const Row& strip = StripCells(frame, top, scale, maybe);
  std::copy(strip.begin() + range.first, strip.begin() + range.last + 1,
            cells.begin() + left + range.first);
  for (const pc::DrawnText& drawn : frame.texts) {
    if (ShownInStrip(drawn, top, pc::kCellHeight / scale)) {
      TextIntoCells(drawn, frame.surface.Width(), range, cells);
    }
  }
}

namespace {

bool SameText(const pc::DrawnText& a, const pc::DrawnText& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
         a.colour == b.colour && a.cp866 == b.cp866;
}

}  // namespace

bool TerminalPicture::SymbolChanges(const pc::Frame& frame, TargetArea changed, std::string& out) {
  const pc::Surface& picture = frame.surface;
  if (layout_.scale == 0 || shown_.size() != static_cast<size_t>(rows_) ||
      static_cast<int>(layout_.black.size()) != picture.Height() ||
      !frame.console.SameCells(layout_.console)) {
    return false;
  }
  // A row turning black or coloured moves the strips: laid out afresh. Only
  // the changed columns can have turned a row so; a coloured row whose
  // colour there is gone is looked at whole.
  RowSpan& rows = changed.rows;
  rows.first = std::max(rows.first, 0);
  rows.last = std::min(rows.last, picture.Height() - 1);
  changed.columns.first = std::max(changed.columns.first, 0);
  changed.columns.last = std::min(changed.columns.last, picture.Width() - 1);
  const int from_x = changed.columns.first, to_x = changed.columns.last;
  for (int y = rows.first; y <= rows.last && from_x <= to_x; ++y) {
    bool black;
    if (layout_.black[y]) {
      black = RowIsBlack(picture, y, from_x, to_x);
    } else {
      // A coloured row mostly shows its colour soon: looked for, not counted.
      const uint8_t* row = picture.Pixels().data() + static_cast<size_t>(y) * picture.Width();
      black = std::all_of(row + from_x, row + to_x + 1, [](uint8_t p) { return p == 0; }) &&
              RowIsBlack(picture, y);
    }
    if (black != layout_.black[y]) return false;
  }
  // The picture rows whose terminal rows are redone: the changed ones, and
  // those under a text that changed (its pixels left out, its characters).
  // The strips' pixels may differ there and in those texts' boxes.
  std::vector<RowSpan>& reach = reach_;
  reach.clear();
  TargetArea maybe = changed;
  const int columns = pc::kConsoleColumns * layout_.scale;
  // The cells that may differ: the strip's over the changed columns and the
  // changed texts' boxes, and those texts' characters.
  Span cells = CellsOver(changed.columns, columns, picture.Width());
  if (rows.first <= rows.last) reach.push_back(rows);
  const size_t texts = std::max(frame.texts.size(), layout_.texts.size());
  for (size_t i = 0; i < texts; ++i) {
    const bool both = i < frame.texts.size() && i < layout_.texts.size();
    if (both && SameText(frame.texts[i], layout_.texts[i])) continue;
    const std::vector<pc::DrawnText>* lists[] = {&frame.texts, &layout_.texts};
    for (const std::vector<pc::DrawnText>* list : lists) {
      if (i < list->size()) {
        const pc::DrawnText& text = (*list)[i];
        reach.push_back(RowSpan{text.y, text.y + text.height - 1});
        maybe.rows = Joined(maybe.rows, {text.y, text.y + text.height - 1});
        maybe.columns = Joined(maybe.columns, {text.x, text.x + text.width - 1});
        cells =
            Joined(cells, CellsOver({text.x, text.x + text.width - 1}, columns, picture.Width()));
        cells = Joined(cells, TextCells(text, columns, picture.Width()));
      }
    }
  }
  layout_.texts = frame.texts;
  const int strip_height = pc::kCellHeight / layout_.scale;
  Pen pen;
  for (size_t source = 0; source < layout_.sources.size(); ++source) {
    const int from = layout_.sources[source];
    if (from >= 0 || from == kBlankRow) continue;
    const int top = -from - 1;
    const bool reached = std::any_of(reach.begin(), reach.end(), [&](RowSpan span) {
      return span.first < top + strip_height && span.last >= top;
    });
    if (!reached) continue;
    SymbolRow(frame, source, row_cells_, maybe, cells);
    RowChanges(layout_.above + source, row_cells_, pen, out,
               {layout_.left + std::max(cells.first, 0),
                layout_.left + std::min(cells.last, columns - 1)});
  }
  if (pen.row >= 0) out += "\x1b[0m";
  return true;
}

std::string* TerminalPicture::Recoloured(const pc::Frame& frame) {
  const pc::Recoloured& said = frame.recoloured;
  const pc::Surface& picture = frame.surface;
  if (graphics_ != TerminalGraphics::kSymbols || showing_pixels_ || redraw_ || !request_.empty() ||
      layout_.scale == 0 || shown_.size() != static_cast<size_t>(rows_) ||
      static_cast<int>(layout_.black.size()) != picture.Height() || said.text < 0 ||
      static_cast<size_t>(said.text) + 1 != frame.texts.size() ||
      layout_.texts.size() != frame.texts.size() || !frame.console.SameCells(layout_.console)) {
    return nullptr;
  }
  const pc::DrawnText& text = frame.texts.back();
  pc::DrawnText& before = layout_.texts.back();
  if (text.colour == 0 || said.was == 0 || before.colour != said.was || before.x != text.x ||
      before.y != text.y || before.width != text.width || before.height != text.height ||
      before.cp866 != text.cp866) {
    return nullptr;
  }
  // Its pixels changed colour and nothing else did. Where its box holds
  // only them on black (no other text's box over it), the strips, which
  // leave its pixels out, and the black rows stay as they were: only its
  // characters' colour changes.
  const int x1 = std::max(text.x, 0), x2 = std::min(text.x + text.width, picture.Width()) - 1;
  const int y1 = std::max(text.y, 0), y2 = std::min(text.y + text.height, picture.Height()) - 1;
  // Its pixels are those the picture marks as changed: all in its box.
  if (picture.DirtyLeft() < x1 || picture.DirtyRight() > x2 || picture.DirtyFirst() < y1 ||
      picture.DirtyLast() > y2) {
    return nullptr;
  }
  for (size_t i = 0; i + 1 < frame.texts.size(); ++i) {
    const pc::DrawnText& other = frame.texts[i];
    if (other.x <= x2 && other.x + other.width > x1 && other.y <= y2 && other.y + other.height > y1) {
      return nullptr;
    }
  }
  // Its colour and black counted, every pixel looked at (which the compiler
  // does many at a time).
  size_t coloured = 0, black = 0;
  for (int y = y1; y <= y2; ++y) {
    const uint8_t* row = picture.Pixels().data() + static_cast<size_t>(y) * picture.Width();
    unsigned row_coloured = 0, row_black = 0;
    for (int x = x1; x <= x2; ++x) {
      row_coloured += row[x] == text.colour;
      row_black += row[x] == 0;
    }
    coloured += row_coloured;
    black += row_black;
  }
  const size_t box = static_cast<size_t>(std::max(x2 - x1 + 1, 0)) * std::max(y2 - y1 + 1, 0);
  if (coloured != said.pixels || coloured + black != box) return nullptr;
  before.colour = text.colour;
  bytes_.clear();
  const int columns = pc::kConsoleColumns * layout_.scale;
  const int strip_height = pc::kCellHeight / layout_.scale;
  for (size_t source = 0; source < layout_.sources.size(); ++source) {
    const int from = layout_.sources[source];
    if (from >= 0 || from == kBlankRow || !ShownInStrip(text, -from - 1, strip_height)) continue;
    // The latest text's characters are over every other's in their cells.
    const Span cells = TextCells(text, columns, picture.Width());
    const Span range{std::max(cells.first, 0), std::min(cells.last, columns - 1)};
    const size_t row = static_cast<size_t>(layout_.above) + source;
    row_cells_.resize(shown_[row].size());
    TextIntoCells(text, picture.Width(), range, row_cells_);
    Pen pen;
    RowChanges(row, row_cells_, pen, bytes_, {layout_.left + range.first, layout_.left + range.last});
    if (pen.row >= 0) bytes_ += "\x1b[0m";
    break;
  }
  return &bytes_;
}

void TerminalPicture::SymbolFrame(const pc::Frame& frame, TargetArea changed, std::string& out) {
  if (!redraw_ && request_.empty() && SymbolChanges(frame, changed, out)) return;
  std::vector<Row> cells;
  for (int scale : {4, 2, 1}) {
    cells = SymbolRows(frame, scale);
    if (!cells.empty()) break;
  }
  if (cells.empty()) {
    layout_.scale = 0;
    const std::string size =
        std::to_string(pc::kConsoleColumns) + "x" +
        std::to_string(std::max<size_t>(RowSources(frame.surface, frame, 1).size(), 1));
    out += Request("Please make the terminal at least " + size + " (it is " +
                       std::to_string(columns_) + "x" + std::to_string(rows_) + ")",
                   size + " needed");
    return;
  }
  out += CellChanges(cells);
}

}  // namespace kalvendo::hosts
