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

namespace kalvendo::hosts {

namespace {

// The screen cleared in black (erasing fills with the current background),
// so cells never written are the picture's black, whatever the terminal's
// own background.
constexpr char kClearToBlack[] = "\x1b[0;40m\x1b[2J\x1b[0m";

// ANSI colour numbers of the VGA palette indices (VGA puts blue first, ANSI red).
constexpr uint8_t kAnsiOfVga[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// A number's decimal digits appended (not through snprintf: the blink
// writes a few numbers each time, and a formatter's code and state cost
// more than the digits).
void AppendNumber(std::string& out, unsigned n) {
  char digits[10];
  char* at = digits + sizeof digits;
  do {
    *--at = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  out.append(at, digits + sizeof digits);
}

// "ESC [ a ; b <end>" appended: the blink writes a few of these each time,
// so without a string of their own each.
void AppendControl(std::string& out, unsigned a, unsigned b, char end) {
  out += "\x1b[";
  AppendNumber(out, a);
  out += ';';
  AppendNumber(out, b);
  out += end;
}

void AppendSgr(std::string& out, uint8_t fg, uint8_t bg) {
  const int f = kAnsiOfVga[fg & 15], b = kAnsiOfVga[bg & 15];
  AppendControl(out, f < 8 ? 30 + f : 90 + f - 8, b < 8 ? 40 + b : 100 + b - 8, 'm');
}

}  // namespace

std::string CursorTo(int row, int column) {
  std::string out;
  AppendControl(out, row + 1, column + 1, 'H');
  return out;
}

std::vector<std::string> WrapToWidth(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    while (static_cast<int>(line.size()) > width) {
      lines.push_back(line.substr(0, width));
      line.erase(0, width);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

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

std::string& TerminalPicture::Update(const pc::Frame& frame, RowSpan changed,
                                     Span changed_columns) {
  const pc::Surface& picture = frame.surface;
  // Pixels need the cell's size, and room for the picture and a row to
  // spare (an image ending at the bottom would scroll); else symbols.
  const bool pixels = graphics_ != TerminalGraphics::kSymbols && cell_width_px_ > 0 &&
                      cell_height_px_ > 0 && columns_ * cell_width_px_ >= picture.Width() &&
                      (rows_ - 1) * cell_height_px_ >= picture.Height();
  bytes_.clear();
  if (pixels != showing_pixels_) {
    if (showing_pixels_ && graphics_ == TerminalGraphics::kKitty) bytes_ = KittyDeleteAll();
    showing_pixels_ = pixels;
    redraw_ = true;
  }
  if (pixels) {
    bytes_ += PixelFrame(picture);
  } else {
    SymbolFrame(frame, {changed, changed_columns}, bytes_);
  }
  return bytes_;
}

std::string TerminalPicture::Request(std::string what, const std::string& short_form) {
  if (static_cast<int>(WrapToWidth(what, std::max(columns_, 1)).size()) > rows_) what = short_form;
  if (!redraw_ && request_ == what) return {};
  redraw_ = false;
  request_ = what;
  shown_.clear();
  shown_pixels_.clear();
  layout_.scale = 0;
  std::string out = "\x1b[0m\x1b[2J";
  const std::vector<std::string> lines = WrapToWidth(what, std::max(columns_, 1));
  for (size_t row = 0; row < lines.size() && static_cast<int>(row) < std::max(rows_, 1); ++row) {
    out += CursorTo(static_cast<int>(row), 0) + lines[row];
  }
  return out;
}

std::string TerminalPicture::CellChanges(const std::vector<Row>& cells) {
  std::string out;
  if (redraw_ || !request_.empty() || shown_.size() != cells.size()) {
    out = kClearToBlack;
    shown_.assign(cells.size(), Row(columns_, Cell{}));
    redraw_ = false;
    request_.clear();
  }
  Pen pen;
  for (size_t row = 0; row < cells.size(); ++row) RowChanges(row, cells[row], pen, out);
  if (pen.row >= 0) out += "\x1b[0m";
  return out;
}

void TerminalPicture::RowChanges(size_t row, const Row& cells, Pen& pen, std::string& out,
                                 Span range) {
  Row& shown = shown_[row];
  const size_t to = std::min(cells.size(), static_cast<size_t>(std::max(range.last + 1, 0)));
  for (size_t x = static_cast<size_t>(std::max(range.first, 0)); x < to; ++x) {
    const Cell& cell = cells[x];
    if (cell == shown[x]) continue;
    // A blank's foreground does not show.
    if (cell.ch == U' ' && shown[x].ch == U' ' && cell.bg == shown[x].bg) {
      shown[x] = cell;
      continue;
    }
    if (pen.row != static_cast<int>(row) || pen.column != static_cast<int>(x)) {
      // Over a short gap of blanks, blanks cost less than a cursor move.
      const auto gap_begin = shown.begin() + std::max(pen.column, 0);
      const auto gap_end = shown.begin() + static_cast<long>(x);
      const bool blanks =
          pen.row == static_cast<int>(row) && static_cast<int>(x) - pen.column <= 4 &&
          std::all_of(gap_begin, gap_end,
                      [&](const Cell& c) { return c.ch == U' ' && c.bg == pen.bg; });
      if (blanks) {
        out.append(x - pen.column, ' ');
      } else {
        AppendControl(out, static_cast<unsigned>(row) + 1, static_cast<unsigned>(x) + 1, 'H');
      }
    }
    if (cell.fg != pen.fg || cell.bg != pen.bg) {
      AppendSgr(out, cell.fg, cell.bg);
      pen.fg = cell.fg;
      pen.bg = cell.bg;
    }
    AppendUtf8(out, cell.ch);
    shown[x] = cell;
    pen.row = static_cast<int>(row);
    pen.column = static_cast<int>(x) + 1;
  }
}

std::string TerminalPicture::PixelFrame(const pc::Surface& picture) {
  const int width = picture.Width(), height = picture.Height();
  // The picture in the middle of the terminal, on whole cells.
  const int left = (columns_ * cell_width_px_ - width) / 2 / cell_width_px_;
  const int above = ((rows_ - 1) * cell_height_px_ - height) / 2 / cell_height_px_;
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
  // Whole cells: the part of the last cell row under the picture is painted
  // black, where a terminal would show its own background (mlterm's white).
  const int band_height = band_rows * cell_height_px_;
  out += CursorTo(above + first, left);
  if (graphics_ == TerminalGraphics::kSixel) {
    out += SixelImage(picture, top, band_height);
  } else {
    // One id for each band's place, so a band sent again replaces its
    // image instead of piling up another.
    const int id = 1 + first * (rows_ + 1) + band_rows;
    out += KittyDelete(id) + KittyImage(picture, top, band_height, id);
  }
  return out;
}

}  // namespace kalvendo::hosts
