// Terminal picture: the frame as cells (symbols, terminal_symbols.cpp) or
// image bands (pixels: sixel_image, kitty_image), compared with what the
// terminal shows so only the difference is written.
#include "hosts/terminal/terminal_picture.hpp"

#include <chafa.h>

#include <algorithm>

#include "hosts/common/changed_rows.hpp"
#include "hosts/terminal/kitty_image.hpp"
#include "hosts/terminal/sixel_image.hpp"
#include "text/utf8.hpp"

namespace kalvendo::platform {

namespace {

// The screen cleared in black (erasing fills with the current background),
// so cells never written are the picture's black, whatever the terminal's
// own background.
constexpr char kClearToBlack[] = "\x1b[0;40m\x1b[2J\x1b[0m";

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
    if (graphics_ == TerminalGraphics::kKitty) out = KittyDeleteAll() + out;
    shown_pixels_.assign(picture.Pixels().size(), 0xFF);
    redraw_ = false;
    request_.clear();
  }
  // The band of cell rows whose picture rows changed.
  const RowSpan changed = CopyChangedRows(picture, shown_pixels_);
  if (changed.last < changed.first) return out;
  const int first = changed.first / cell_height_px_;
  const int last = changed.last / cell_height_px_;
  const int top = first * cell_height_px_;
  const int band_rows = last - first + 1;
  const int band_height = std::min(band_rows * cell_height_px_, height - top);
  out += CursorTo(first, 0);
  if (graphics_ == TerminalGraphics::kSixel) {
    out += SixelImage(picture, top, band_height);
  } else {
    // One id for each band's place, so a band sent again replaces its
    // image instead of piling up another.
    const int id = 1 + first * 64 + band_rows;
    out += KittyDelete(id) + KittyImage(picture, top, band_height, id);
  }
  return out;
}

}  // namespace kalvendo::platform
