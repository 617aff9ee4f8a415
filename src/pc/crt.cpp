// Console layer. Characters keep a grid (what the window holds) and, while
// graphics runs with DirectVideo off, are drawn as whole 8x16 cells: glyph in
// the foreground colour, the rest black. The screen is presented only when
// the program waits, so a burst of writes costs one frame.
#include "pc/crt.hpp"

#include <array>
#include <deque>

#include "pc/fonts/fonts.hpp"
#include "pc/graph.hpp"
#include "pc/halt.hpp"
#include "pc/host.hpp"
#include "pc/keys.hpp"
#include "text/cp866.hpp"

namespace kalvendo::pc {

namespace {

constexpr uint8_t kStartAttr = 0x07;
// A PC keyboard buffer holds a handful of keys; more than this while the
// program is busy is dropped rather than hoarded.
constexpr size_t kKeyBufferLimit = 64;

struct BufferedKey {
  uint8_t code;
  bool second_half;  // scan code of an extended key
};

struct Console {
  int x = 0;  // 0-based, relative to the window
  int y = 0;
  uint8_t attr = kStartAttr;
  bool direct_video = true;
  ConsoleGrid grid;
  std::deque<BufferedKey> keys;
  std::string previous_line;
  bool break_pending = false;
  int io_error = 0;
};

Console con;
// Never reset, so no two states of the cells share a number.
uint64_t cell_revisions = 0;
void CellsChanged() { con.grid.revision = ++cell_revisions; }

int WindowWidth() { return con.grid.wind_max.x - con.grid.wind_min.x + 1; }
int WindowHeight() { return con.grid.wind_max.y - con.grid.wind_min.y + 1; }

bool DrawsOnScreen() { return GraphicsActive() && !con.direct_video; }

void DrawCell(int col, int row) {
  Surface& screen = Screen();
  const uint8_t ch = con.grid.chars[row][col];
  const uint8_t fg = con.grid.attrs[row][col] & 0x0F;
  static_assert(kCellWidth == 8, "a cell's glyph row is one byte");
  screen.DrawBits(col * kCellWidth, row * kCellHeight, fonts::kCell16[ch], fg, 0);
}

void ScrollUp() {
  const int top = con.grid.wind_min.y;
  const int bottom = con.grid.wind_max.y;
  for (int row = top; row < bottom; ++row) {
    for (int col = con.grid.wind_min.x; col <= con.grid.wind_max.x; ++col) {
      con.grid.chars[row][col] = con.grid.chars[row + 1][col];
      con.grid.attrs[row][col] = con.grid.attrs[row + 1][col];
    }
  }
  for (int col = con.grid.wind_min.x; col <= con.grid.wind_max.x; ++col) {
    con.grid.chars[bottom][col] = ' ';
    con.grid.attrs[bottom][col] = con.attr;
  }
  CellsChanged();
  if (!DrawsOnScreen()) return;
  Surface& screen = Screen();
  const int x1 = con.grid.wind_min.x * kCellWidth;
  const int x2 = (con.grid.wind_max.x + 1) * kCellWidth - 1;
  if (x1 == 0 && x2 == screen.Width() - 1) {
    screen.MoveRows((top + 1) * kCellHeight, top * kCellHeight, (bottom - top) * kCellHeight);
  } else {
    for (int py = top * kCellHeight; py < bottom * kCellHeight; ++py) {
      for (int px = x1; px <= x2; ++px) screen.Set(px, py, screen.At(px, py + kCellHeight));
    }
  }
  screen.FillRect(x1, bottom * kCellHeight, x2, (bottom + 1) * kCellHeight - 1, 0);
}

void LineFeed() {
  if (con.y == WindowHeight() - 1) {
    ScrollUp();
  } else {
    ++con.y;
  }
}

void PutChar(uint8_t ch) {
  switch (ch) {
    case '\a':  // bell: a PC beeps; we stay silent
      return;
    case '\b':
      if (con.x > 0) --con.x;
      return;
    case '\n':
      LineFeed();
      return;
    case '\r':
      con.x = 0;
      return;
    default:
      break;
  }
  const int col = con.grid.wind_min.x + con.x;
  const int row = con.grid.wind_min.y + con.y;
  con.grid.chars[row][col] = ch;
  con.grid.attrs[row][col] = con.attr;
  CellsChanged();
  if (DrawsOnScreen()) DrawCell(col, row);
  if (++con.x == WindowWidth()) {
    con.x = 0;
    LineFeed();
  }
}

void TerminalOut(std::string_view cp866) {
  // The terminal keeps its own cursor; line ends there are plain LF.
  std::string plain;
  plain.reserve(cp866.size());
  for (char c : cp866) {
    if (c != '\r') plain += c;
  }
  if (!plain.empty() && !CurrentHost().TerminalWrite(Cp866ToUtf8(plain)))
    con.io_error = kWriteError;
}

void WriteRaw(std::string_view cp866) {
  for (char c : cp866) PutChar(static_cast<uint8_t>(c));
  if (!GraphicsActive()) TerminalOut(cp866);
}

// Ctrl-Break takes effect at the next key read or console write.
void CheckBreak() {
  if (!con.break_pending) return;
  con.break_pending = false;
  con.keys.clear();
  WriteRaw("^C\r\n");
  throw Halt{255, {}};
}

// Shows the screen if it changed (only when the program will really wait),
// then takes one event from the host. False when the deadline passed.
bool PumpOne(int64_t deadline_ms) {
  Host& host = CurrentHost();
  if (GraphicsActive() && Screen().Dirty() && deadline_ms > host.NowMs()) {
    host.Present(Frame{Screen(), con.grid, DrawnTexts(), RecolouredSinceShown()});
    NoteShown();
    Screen().ClearDirty();
  }
  HostEvent event;
  if (!host.WaitEvent(deadline_ms, event)) return false;
  switch (event.kind) {
    case EventKind::kQuit:
      throw Halt{event.status, {}};
    case EventKind::kCtrlBreak:
      con.break_pending = true;
      break;
    case EventKind::kKey:
      if (con.keys.size() + 2 > kKeyBufferLimit) break;
      if (event.extended) {
        con.keys.push_back({0, false});
        con.keys.push_back({event.code, true});
      } else {
        con.keys.push_back({event.code, false});
      }
      break;
  }
  return true;
}

BufferedKey NextKey() {
  CheckBreak();
  while (con.keys.empty()) {
    PumpOne(kForever);
    CheckBreak();
  }
  const BufferedKey key = con.keys.front();
  con.keys.pop_front();
  return key;
}

void EraseChars(std::string& line, size_t count) {
  for (; count > 0 && !line.empty(); --count) {
    line.pop_back();
    WriteRaw("\b \b");
  }
}

void AppendChars(std::string& line, std::string_view chars) {
  for (char c : chars) {
    if (line.size() >= kMaxLineInput) return;
    line += c;
    WriteRaw(std::string_view(&c, 1));
  }
}

std::string EditLine() {
  std::string line;
  for (;;) {
    // A scan code left over from an earlier ReadKey is never taken as text.
    if (!con.keys.empty() && con.keys.front().second_half) con.keys.pop_front();
    const BufferedKey key = NextKey();
    if (key.second_half) continue;
    const uint8_t ch = key.code;
    switch (ch) {
      case kEnter:
        WriteRaw("\r\n");
        con.previous_line = line;
        return line;
      case kBackspace:
      case CtrlLetter('S'):
        EraseChars(line, 1);
        break;
      case kEsc:
      case CtrlLetter('A'):
      case kCtrlBackspace:
        EraseChars(line, line.size());
        break;
      case CtrlLetter('D'):  // the next character of the previous line
        if (line.size() < con.previous_line.size()) {
          AppendChars(line, std::string_view(con.previous_line).substr(line.size(), 1));
        }
        break;
      case CtrlLetter('F'):  // the rest of the previous line
        if (line.size() < con.previous_line.size()) {
          AppendChars(line, std::string_view(con.previous_line).substr(line.size()));
        }
        break;
      default:
        if (ch >= 32) AppendChars(line, std::string_view(reinterpret_cast<const char*>(&ch), 1));
        break;
    }
  }
}

std::string ReadTerminalLine() {
  std::string utf8;
  if (!CurrentHost().TerminalReadLine(utf8)) {
    con.io_error = kReadError;
    return {};
  }
  std::string line;
  // The line's printable characters: no control characters, no DEL.
  for (char c : Utf8ToCp866(utf8)) {
    if (static_cast<uint8_t>(c) >= ' ' && c != '\x7f' && line.size() < kMaxLineInput) line += c;
  }
  // Keep the grid's cursor where the terminal's is: on the next line.
  for (char c : line) PutChar(static_cast<uint8_t>(c));
  PutChar('\r');
  PutChar('\n');
  con.previous_line = line;
  return line;
}

}  // namespace

void CrtInit() {
  con = Console{};
  for (auto& row : con.grid.chars) row.fill(' ');
  for (auto& row : con.grid.attrs) row.fill(kStartAttr);
  CellsChanged();
}

void SetDirectVideo(bool direct) { con.direct_video = direct; }

WindowCorner WindMin() { return con.grid.wind_min; }
WindowCorner WindMax() { return con.grid.wind_max; }

void GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > WindowWidth() || y > WindowHeight()) return;
  con.x = x - 1;
  con.y = y - 1;
}

int WhereX() { return con.x + 1; }
int WhereY() { return con.y + 1; }

uint8_t TextAttr() { return con.attr; }
void SetTextAttr(uint8_t attr) { con.attr = attr; }

void TextColor(int c) {
  const uint8_t colour = static_cast<uint8_t>(c);
  con.attr = static_cast<uint8_t>((con.attr & 0x70) | (colour & 0x0F) | (colour >= 16 ? 0x80 : 0));
}

void Write(std::string_view cp866) {
  CheckBreak();
  WriteRaw(cp866);
}

void WriteLn(std::string_view cp866) {
  CheckBreak();
  std::string text(cp866);
  text += "\r\n";
  WriteRaw(text);
}

std::string ReadLine() {
  if (!GraphicsActive()) return ReadTerminalLine();
  return EditLine();
}

uint8_t ReadKey() {
  if (!GraphicsActive()) {
    // Text mode has no key events: take the terminal's next line as keys.
    if (con.keys.empty()) {
      std::string utf8;
      if (!CurrentHost().TerminalReadLine(utf8)) {
        con.io_error = kReadError;
        return 0;
      }
      for (char c : Utf8ToCp866(utf8)) con.keys.push_back({static_cast<uint8_t>(c), false});
      con.keys.push_back({kEnter, false});
    }
  }
  return NextKey().code;
}

bool KeyPressed() {
  if (con.keys.empty() && !con.break_pending && GraphicsActive()) PumpOne(CurrentHost().NowMs());
  return !con.keys.empty() || con.break_pending;
}

void Delay(int delay_ms) {
  Host& host = CurrentHost();
  const int64_t deadline = host.NowMs() + (delay_ms > 0 ? delay_ms : 0);
  while (PumpOne(deadline)) {
  }
}

void WriteTerminal(std::string_view cp866) { TerminalOut(cp866); }

int IoResult() {
  const int error = con.io_error;
  con.io_error = 0;
  return error;
}

uint8_t CellChar(int x, int y) {
  if (x < 1 || y < 1 || x > kConsoleColumns || y > kConsoleRows) return 0;
  return con.grid.chars[con.grid.wind_min.y + y - 1][con.grid.wind_min.x + x - 1];
}

uint8_t CellAttr(int x, int y) {
  if (x < 1 || y < 1 || x > kConsoleColumns || y > kConsoleRows) return 0;
  return con.grid.attrs[con.grid.wind_min.y + y - 1][con.grid.wind_min.x + x - 1];
}

std::string RowText(int y) { return con.grid.RowText(y); }

const ConsoleGrid& ConsoleCells() { return con.grid; }

}  // namespace kalvendo::pc
