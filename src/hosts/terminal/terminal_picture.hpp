// The picture as a terminal shows it, and the bytes that bring the terminal
// from what it showed last to the next frame: only what changed is sent.
//
// With pixels (sixel, the kitty graphics protocol) the 640x480 picture is
// shown at one terminal pixel per picture pixel; a changed frame sends only
// the band of cell rows its changed pixel rows lie in.
//
// With symbols the screen is shared out by rows. The console's rows, from
// the top to the last that holds text, are real text in their 16 colours,
// cell for cell (80 columns). Below them the picture's rows that are not
// covered by that text are drawn as coloured Unicode symbols by libchafa,
// in strips one terminal row high: 8x16 picture pixels per terminal cell
// (4x8 on a terminal twice as large, 2x4 on one four times as large).
// Runs of black rows are squeezed to one blank terminal row, so the chart
// and the end-of-pass prompt fit under the text at 80x25. Text the graphics
// layer drew (the chart's dates, the prompt) is shown as text too, in the
// cells its pixels fall in, at the row of the middle of its capitals: in the
// chart's small font it would not be legible as symbols. Picture pixels
// under the console's text rows are not shown (the chart reaches into them
// only when the console has many rows, e.g. after a typed date).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hosts/common/scaler.hpp"
#include "pc/frame.hpp"

typedef struct ChafaCanvas ChafaCanvas;
typedef struct ChafaCanvasConfig ChafaCanvasConfig;

namespace kalvendo::hosts {

enum class TerminalGraphics { kSymbols, kSixel, kKitty };

// The text broken at blanks into lines of at most `width` characters (ASCII),
// a word longer than that cut.
std::vector<std::string> WrapToWidth(const std::string& text, int width);
// Moves the cursor to a cell, both counted from 0.
std::string CursorTo(int row, int column);

class TerminalPicture {
 public:
  // console_font: the terminal's font has only a console's few hundred
  // glyphs (the Linux console), so symbols are only full and half blocks.
  explicit TerminalPicture(TerminalGraphics graphics, bool console_font = false);
  ~TerminalPicture();
  TerminalPicture(const TerminalPicture&) = delete;
  TerminalPicture& operator=(const TerminalPicture&) = delete;

  TerminalGraphics Graphics() const { return graphics_; }
  // The terminal's size in cells, and a cell's size in pixels (0 when the
  // terminal does not say: pixels then fall back to symbols). The next
  // frame then redraws the whole screen.
  void Resize(int columns, int rows, int cell_width_px, int cell_height_px);
  // The bytes to write for this frame: everything after a Resize, else what
  // changed since the last frame, in the middle of the terminal. A terminal
  // too small for pixels gets symbols; one too small for those a request to
  // enlarge it, fitted to its width. `changed` and `changed_columns`: the
  // picture's rows and columns that may differ from the last frame's (its
  // console and texts are compared here). The bytes are the picture's own
  // room, kept from frame to frame (the blink's need no allocation), valid
  // until the next Update; the caller may add to them.
  std::string& Update(const pc::Frame& frame, RowSpan changed = {0, 1 << 30},
                      Span changed_columns = {0, 1 << 30});
  // The bytes for a frame whose only change since the last one is its
  // latest text's colour (frame.recoloured), worked out from that text
  // alone where the symbols show it and its box holds nothing but its
  // pixels on black; else null, and Update works them out. Valid as
  // Update's.
  std::string* Recoloured(const pc::Frame& frame);

 private:
  struct Cell {
    char32_t ch = ' ';
    uint8_t fg = 7;  // palette indices
    uint8_t bg = 0;
    bool operator==(const Cell&) const = default;
  };
  using Row = std::vector<Cell>;

  // Where the cursor and colours are while changes are written.
  struct Pen {
    int row = -1, column = -1;
    int fg = -1, bg = -1;
  };
  // Symbols: the rows of cells for the frame, or empty when it does not fit.
  std::vector<Row> SymbolRows(const pc::Frame& frame, int scale);
  // The cells of the terminal row that shows source `source` of layout_,
  // into `cells`; of a strip, only those in `range` (of the picture's cells)
  // when that is not all of them, the others left as they were.
  // A drawn text's characters into the cells of its terminal row, those in
  // `range` (of the picture's cells), over what was there.
  void TextIntoCells(const pc::DrawnText& text, int width, Span range, Row& cells) const;
  void SymbolRow(const pc::Frame& frame, size_t source, Row& cells,
                 TargetArea maybe = {{0, 1 << 30}, {0, 1 << 30}}, Span range = {0, 1 << 30});
  // The cells of a strip of the picture, the drawn texts' pixels left out.
  // Its kept cells serve when its pixels are as they were; outside `maybe`
  // they are known to be.
  const Row& StripCells(const pc::Frame& frame, int top_px, int scale,
                        TargetArea maybe = {{0, 1 << 30}, {0, 1 << 30}});
  void SymbolFrame(const pc::Frame& frame, TargetArea changed, std::string& out);
  // Only the terminal rows a change reaches, when the layout stays as it
  // was (the blinking prompt); false when it does not.
  bool SymbolChanges(const pc::Frame& frame, TargetArea changed, std::string& out);
  std::string PixelFrame(const pc::Surface& picture);
  // The bytes that make the terminal show `cells` where it showed shown_.
  std::string CellChanges(const std::vector<Row>& cells);
  // Only the cells in `range` (terminal columns) are compared.
  void RowChanges(size_t row, const Row& cells, Pen& pen, std::string& out,
                  Span range = {0, 1 << 30});
  // A request as many lines as the width needs; the short form when the
  // terminal has too few rows for it.
  std::string Request(std::string what, const std::string& short_form);

  TerminalGraphics graphics_;
  bool console_font_;
  int columns_ = 0;
  int rows_ = 0;
  int cell_width_px_ = 0;
  int cell_height_px_ = 0;
  bool redraw_ = true;
  bool showing_pixels_ = false;
  std::string request_;  // the request shown now, if any
  std::vector<Row> shown_;
  // Pixels: the picture the terminal shows.
  std::vector<uint8_t> shown_pixels_;
  // Symbols: the cells of each strip, by its top row and scale, with the
  // pixels they were made from, so an unchanged strip is not redone.
  struct Strip {
    std::vector<uint8_t> pixels;
    Row cells;
  };
  std::map<std::pair<int, int>, Strip> strips_;
  // The strips found last, so that the blink's one or two are found without
  // walking the map (a map's nodes do not move while it keeps them).
  Strip* FindStrip(std::pair<int, int> key);
  std::array<std::pair<std::pair<int, int>, Strip*>, 2> recent_{};
  int recent_next_ = 0;
  // One picture row, to compare a kept strip with.
  std::vector<uint8_t> row_room_;
  // Symbols: what the cells shown were laid out from (scale 0: nothing yet).
  struct Layout {
    int scale = 0;
    int left = 0;
    int above = 0;
    std::vector<int> sources;  // of each terminal row from `above` on
    std::vector<bool> black;   // each picture row
    pc::ConsoleGrid console;
    std::vector<pc::DrawnText> texts;
  };
  Layout layout_;
  // Room kept for the changes of the next frame: the rows they reach, a
  // terminal row's cells.
  std::vector<RowSpan> reach_;
  Row row_cells_;
  std::string bytes_;  // of the last Update
};

}  // namespace kalvendo::hosts
