// The graphics layer: one screen Surface, a viewport that clips, a current
// point, a drawing colour and two built-in fonts. Nothing is loaded from
// disk, so the only start-up failure is a host without a display.
//
// Lines are plotted pixel by pixel, but only over the stretch of the major
// axis that lies inside the clip rectangle, so a line's cost is bounded by
// the screen size however far its end points lie outside it, and its visible
// pixels are exactly those of the same line drawn unclipped.
#include "pc/graph.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "pc/fonts/fonts.hpp"
#include "pc/host.hpp"

namespace kalvendo::pc {

namespace {

constexpr int kMaxCharSize = 10;
// The stroked font's units per pixel at size s are 12 / s: size 4, the
// natural size, makes the 21-unit capitals 7 pixels high.
constexpr int kStrokeUnitsPerSize = 12;
// Far beyond any 16-bit coordinate, and small enough that the line
// arithmetic below cannot overflow; larger values are clamped to it.
constexpr long long kCoordLimit = 1LL << 24;

constexpr int grInvalidFontNum = -14;

struct Rect {
  long long x1, y1, x2, y2;  // inclusive
  bool operator==(const Rect&) const = default;
};

// What decides which pixels a text sets, besides its characters: all but
// its colour.
struct TextPlace {
  int font = 0;
  int char_size = 0;
  long long x = 0, y = 0;  // screen coordinates
  Rect clip{0, 0, -1, -1};
  int screen_width = 0;  // the pixels' offsets depend on it
  bool operator==(const TextPlace&) const = default;
};

struct GraphState {
  Surface screen{kScreenWidth, kScreenHeight};
  int open_width = kScreenWidth;
  int open_height = kScreenHeight;
  bool active = false;
  int result = grOk;
  std::string failure_reason;
  ViewPortType view{0, 0, kScreenWidth - 1, kScreenHeight - 1, true};
  uint8_t colour = 15;
  uint8_t background = 0;
  int font = kDefaultFont;
  int char_size = 1;
  int cp_x = 0;
  int cp_y = 0;
  std::vector<DrawnText> texts;
  // The pixels the last text set (offsets in the screen, sorted, each once),
  // and where: the end-of-pass prompt is drawn again in another colour five
  // times a second, and its strokes need not be worked out each time.
  TextPlace last_text_place;
  std::string last_text;
  PixelList last_text_pixels;
  // While a text is drawn, where Plot notes the pixels it sets.
  std::vector<uint32_t>* plotted = nullptr;
  // Each change to `texts` gets a number; the screen's and the texts' when
  // last shown, and both before and after the latest text's last recolour.
  uint64_t texts_revision = 0;
  struct Numbers {
    uint64_t pixels = 0, texts = 0;
    bool operator==(const Numbers&) const = default;
  };
  Numbers shown;
  Numbers before_recolour, after_recolour;
  uint8_t recoloured_from = 0;
};

// More text than a screen shows at once is not kept.
constexpr size_t kMaxDrawnTexts = 64;

GraphState graph;

void ResetState() {
  graph.view = {0, 0, graph.screen.Width() - 1, graph.screen.Height() - 1, true};
  graph.colour = 15;
  graph.background = 0;
  graph.font = kDefaultFont;
  graph.char_size = 1;
  graph.cp_x = 0;
  graph.cp_y = 0;
  graph.texts.clear();
  ++graph.texts_revision;
}

// The rectangle drawing may touch, in screen coordinates: the viewport when
// clipping is on, and always the screen.
Rect ClipRect() {
  Rect r{0, 0, graph.screen.Width() - 1, graph.screen.Height() - 1};
  if (graph.view.clip) {
    r.x1 = std::max<long long>(r.x1, graph.view.x1);
    r.y1 = std::max<long long>(r.y1, graph.view.y1);
    r.x2 = std::min<long long>(r.x2, graph.view.x2);
    r.y2 = std::min<long long>(r.y2, graph.view.y2);
  }
  return r;
}

bool Inside(const Rect& r, long long x, long long y) {
  return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
}

void Plot(const Rect& clip, long long x, long long y, uint8_t colour) {
  if (!Inside(clip, x, y)) return;
  graph.screen.Set(static_cast<int>(x), static_cast<int>(y), colour);
  if (graph.plotted != nullptr) {
    graph.plotted->push_back(static_cast<uint32_t>(y * graph.screen.Width() + x));
  }
}

long long ClampCoord(long long v) { return std::clamp(v, -kCoordLimit, kCoordLimit); }

// Offsets along the minor axis after steps along the major one, from step
// `first` on: i * minor / major rounded to the nearest, a tie going toward
// the line's start. Kept as a quotient and remainder, so that a step costs
// no division (minor <= major: a step carries at most once).
class MinorSteps {
 public:
  MinorSteps(long long first, long long minor, long long major) : minor_(minor), major_(major) {
    if (major == 0) return;
    const long long numerator = first * minor - major / 2 + major - 1;
    offset_ = numerator / major;
    rest_ = numerator % major;
  }
  long long Offset() const { return offset_; }
  void Next() {
    rest_ += minor_;
    if (rest_ >= major_ && major_ != 0) {
      rest_ -= major_;
      ++offset_;
    }
  }

 private:
  long long minor_;
  long long major_;
  long long offset_ = 0;
  long long rest_ = 0;
};

// A line in viewport coordinates in the current colour. Both ends are
// drawn. The line always runs from its end with the smaller major
// coordinate, so swapping the ends gives the same pixels.
void DrawLine(long long x1, long long y1, long long x2, long long y2) {
  const Rect clip = ClipRect();
  if (clip.x1 > clip.x2 || clip.y1 > clip.y2) return;
  x1 = ClampCoord(x1) + graph.view.x1;
  y1 = ClampCoord(y1) + graph.view.y1;
  x2 = ClampCoord(x2) + graph.view.x1;
  y2 = ClampCoord(y2) + graph.view.y1;
  const long long dx = std::llabs(x2 - x1);
  const long long dy = std::llabs(y2 - y1);
  if (dx >= dy) {
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const long long step_y = y2 >= y1 ? 1 : -1;
    const long long first = std::max(0LL, clip.x1 - x1);
    const long long last = std::min(dx, clip.x2 - x1);
    MinorSteps minor(first, dy, dx);
    for (long long i = first; i <= last; ++i, minor.Next()) {
      Plot(clip, x1 + i, y1 + step_y * minor.Offset(), graph.colour);
    }
  } else {
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    const long long step_x = x2 >= x1 ? 1 : -1;
    const long long first = std::max(0LL, clip.y1 - y1);
    const long long last = std::min(dy, clip.y2 - y1);
    MinorSteps minor(first, dx, dy);
    for (long long i = first; i <= last; ++i, minor.Next()) {
      Plot(clip, x1 + step_x * minor.Offset(), y1 + i, graph.colour);
    }
  }
}

// The stroked glyph for a character. Characters the font lacks use the
// blank's glyph: they draw nothing and advance like a space.
const fonts::StrokeGlyph& StrokeGlyphFor(unsigned char c) {
  if (c < fonts::kStrokeFirst || c > fonts::kStrokeLast) c = ' ';
  return fonts::kStrokeGlyphs[c - fonts::kStrokeFirst];
}

// Font units to pixels at the current size, rounded halves away from zero;
// in whole numbers, as the browser's C library rounds floating point slowly.
long long StrokeScaled(int units) {
  const long long scaled = static_cast<long long>(units) * graph.char_size;
  const long long half = kStrokeUnitsPerSize / 2;
  return scaled >= 0 ? (scaled + half) / kStrokeUnitsPerSize
                     : -((-scaled + half) / kStrokeUnitsPerSize);
}

long long StrokeAdvance(unsigned char c) {
  const fonts::StrokeGlyph& glyph = StrokeGlyphFor(c);
  return StrokeScaled(glyph.right - glyph.left);
}

// How far the capital M reaches above the baseline, in font units.
int StrokeCapitalHeight() {
  const fonts::StrokeGlyph& glyph = StrokeGlyphFor('M');
  int top = 0;
  for (int k = 0; k < glyph.count; ++k) {
    const fonts::StrokePoint& p = fonts::kStrokePoints[glyph.first + k];
    if (p.x != fonts::kPenUp) top = std::min<int>(top, p.y);
  }
  return -top;
}

void OutCellText(long long x, long long y, std::string_view text) {
  const Rect clip = ClipRect();
  const long long size = graph.char_size;
  const long long cell = 8 * size;
  for (size_t n = 0; n < text.size(); ++n) {
    const long long left = x + static_cast<long long>(n) * cell;
    if (left > clip.x2) break;  // this and every later cell lie right of the clip
    if (left + cell - 1 < clip.x1) continue;
    const uint8_t* rows = fonts::kCell8[static_cast<unsigned char>(text[n])];
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        if ((rows[row] & (0x80 >> col)) == 0) continue;
        for (long long by = 0; by < size; ++by) {
          for (long long bx = 0; bx < size; ++bx) {
            Plot(clip, left + col * size + bx, y + row * size + by, graph.colour);
          }
        }
      }
    }
  }
}

void OutStrokeText(long long x, long long y, std::string_view text) {
  const long long baseline = y + TextHeight(text);
  long long pen_x = x;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const fonts::StrokeGlyph& glyph = StrokeGlyphFor(c);
    bool pen_down = false;
    long long last_x = 0;
    long long last_y = 0;
    for (int k = 0; k < glyph.count; ++k) {
      const fonts::StrokePoint& p = fonts::kStrokePoints[glyph.first + k];
      if (p.x == fonts::kPenUp) {
        pen_down = false;
        continue;
      }
      const long long px = pen_x + StrokeScaled(p.x - glyph.left);
      const long long py = baseline + StrokeScaled(p.y);
      if (pen_down) DrawLine(last_x, last_y, px, py);
      last_x = px;
      last_y = py;
      pen_down = true;
    }
    pen_x += StrokeAdvance(c);
  }
}

}  // namespace

void InitGraph(int& driver, int& mode, std::string_view /*path: the drivers are built in*/) {
  // Only the VGA driver exists; asking for it by number works like detection.
  if (driver != kDetect && driver != kVga) {
    graph.result = grNotDetected;
    driver = grNotDetected;
    return;
  }
  Host& host = CurrentHost();
  if (graph.active) {
    host.CloseDisplay();
    graph.active = false;
  }
  graph.failure_reason.clear();
  if (!host.OpenDisplay(graph.open_width, graph.open_height, graph.failure_reason)) {
    graph.result = grNotDetected;
    driver = grNotDetected;
    return;
  }
  graph.screen = Surface(graph.open_width, graph.open_height);
  ResetState();
  graph.active = true;
  graph.result = grOk;
  driver = kVga;
  mode = kVgaHi;
}

int GraphResult() { return std::exchange(graph.result, grOk); }

const std::string& GraphFailureReason() { return graph.failure_reason; }

std::string GraphErrorMsg(int code) {
  switch (code) {
    case 0:
      return "No error";
    case -1:
      return "(BGI) graphics not installed";
    case -2:
      return "Graphics hardware not detected";
    case -3:
      return "Device driver file not found (EGAVGA.BGI)";
    case -4:
      return "Invalid device driver file (EGAVGA.BGI)";
    case -5:
      return "Not enough memory to load driver";
    case -6:
      return "Out of memory in scan fill";
    case -7:
      return "Out of memory in flood fill";
    case -8:
      return "Font file not found (LITT.CHR)";
    case -9:
      return "Not enough memory to load font";
    case -10:
      return "Invalid graphics mode for selected driver";
    case -11:
      return "Graphics error";
    case -12:
      return "Graphics I/O error";
    case -13:
      return "Invalid font file (LITT.CHR)";
    case -14:
      return "Invalid font number";
    case -18:
      return "Invalid version";
    default:
      return "Graphics error (" + std::to_string(code) + ")";
  }
}

void CloseGraph() {
  if (!graph.active) return;
  CurrentHost().CloseDisplay();
  graph.active = false;
}

void ResetGraph() { graph = GraphState{}; }

bool GraphicsActive() { return graph.active; }

int GetMaxX() { return graph.screen.Width() - 1; }
int GetMaxY() { return graph.screen.Height() - 1; }

void SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
  if (x1 < 0 || x1 > x2 || x2 > GetMaxX() || y1 < 0 || y1 > y2 || y2 > GetMaxY()) return;
  graph.view = {x1, y1, x2, y2, clip};
  graph.cp_x = 0;
  graph.cp_y = 0;
}

void GetViewSettings(ViewPortType& view) { view = graph.view; }

void ClearDevice() {
  graph.screen.Fill(graph.background);
  graph.texts.clear();
  ++graph.texts_revision;
  graph.cp_x = 0;
  graph.cp_y = 0;
}

void SetColor(int colour) { graph.colour = static_cast<uint8_t>(colour & 0x0F); }
int GetColor() { return graph.colour; }

void Line(int x1, int y1, int x2, int y2) { DrawLine(x1, y1, x2, y2); }

void MoveTo(int x, int y) {
  graph.cp_x = x;
  graph.cp_y = y;
}

void LineTo(int x, int y) {
  DrawLine(graph.cp_x, graph.cp_y, x, y);
  MoveTo(x, y);
}

int GetX() { return graph.cp_x; }
int GetY() { return graph.cp_y; }

void PutPixel(int x, int y, int colour) {
  Plot(ClipRect(), static_cast<long long>(x) + graph.view.x1,
       static_cast<long long>(y) + graph.view.y1, static_cast<uint8_t>(colour & 0x0F));
}

// Text is always drawn left to right, whatever the direction. Sizes outside
// 1..10 are taken as the nearest of them. A font we do not have gives
// "Invalid font number" and the default font at size 1.
void SetTextStyle(int font, int /*direction*/, int size) {
  if (font != kDefaultFont && font != kSmallFont) {
    graph.result = grInvalidFontNum;
    graph.font = kDefaultFont;
    graph.char_size = 1;
    return;
  }
  graph.font = font;
  graph.char_size = std::clamp(size, 1, kMaxCharSize);
}

int TextHeight(std::string_view /*text*/) {
  if (graph.font == kSmallFont) return static_cast<int>(StrokeScaled(StrokeCapitalHeight()));
  return 8 * graph.char_size;
}

int TextWidth(std::string_view text) {
  long long width = 0;
  if (graph.font == kSmallFont) {
    for (const char c : text) width += StrokeAdvance(static_cast<unsigned char>(c));
  } else {
    width = 8LL * graph.char_size * static_cast<long long>(text.size());
  }
  return static_cast<int>(std::min<long long>(width, std::numeric_limits<int>::max()));
}

void OutTextXY(int x, int y, std::string_view text) {
  const int left = graph.view.x1 + x, top = graph.view.y1 + y;
  const long long screen_x = static_cast<long long>(x) + graph.view.x1;
  const long long screen_y = static_cast<long long>(y) + graph.view.y1;
  const TextPlace place{graph.font, graph.char_size, screen_x, screen_y, ClipRect(),
                        graph.screen.Width()};
  const bool again = place == graph.last_text_place && text == graph.last_text;
  const bool latest_here =
      !graph.texts.empty() && graph.texts.back().x == left && graph.texts.back().y == top;
  if (again && latest_here) {
    // The same text drawn here last: its entry is the latest, its size known.
    graph.before_recolour = {graph.screen.Revision(), graph.texts_revision};
    graph.recoloured_from = graph.texts.back().colour;
    graph.texts.back().colour = graph.colour;
    graph.screen.SetEach(graph.last_text_pixels, graph.colour);
    graph.after_recolour = {graph.screen.Revision(), ++graph.texts_revision};
    return;
  }
  ++graph.texts_revision;
  // A text replaces the one at its place and comes last.
  if (!latest_here) {
    std::erase_if(graph.texts, [&](const DrawnText& t) { return t.x == left && t.y == top; });
    if (graph.texts.size() == kMaxDrawnTexts) graph.texts.erase(graph.texts.begin());
    graph.texts.push_back({left, top, 0, 0, 0, {}});
  }
  DrawnText& drawn = graph.texts.back();
  drawn.width = TextWidth(text);
  // The stroked font's descenders reach a third of its capitals' height below them.
  drawn.height = graph.font == kSmallFont ? TextHeight(text) * 4 / 3 + 1 : TextHeight(text);
  drawn.colour = graph.colour;
  drawn.cp866.assign(text);
  if (again) {
    graph.screen.SetEach(graph.last_text_pixels, graph.colour);
    return;
  }
  PixelList& pixels = graph.last_text_pixels;
  pixels.offsets.clear();
  graph.plotted = &pixels.offsets;
  if (graph.font == kSmallFont) {
    OutStrokeText(x, y, text);
  } else {
    OutCellText(screen_x, screen_y, text);
  }
  graph.plotted = nullptr;
  pixels.Take(graph.screen.Width());
  graph.last_text_place = place;
  graph.last_text.assign(text);
}

const std::vector<DrawnText>& DrawnTexts() { return graph.texts; }

Recoloured RecolouredSinceShown() {
  const GraphState::Numbers now{graph.screen.Revision(), graph.texts_revision};
  if (graph.texts.empty() || graph.before_recolour != graph.shown ||
      graph.after_recolour != now || graph.last_text_pixels.offsets.empty()) {
    return {};
  }
  return {static_cast<int>(graph.texts.size()) - 1, graph.recoloured_from,
          graph.last_text_pixels.offsets.size()};
}

void NoteShown() { graph.shown = {graph.screen.Revision(), graph.texts_revision}; }

Surface& Screen() { return graph.screen; }

void SetScreenSize(int width, int height) {
  graph.open_width = std::max(width, 1);
  graph.open_height = std::max(height, 1);
}

}  // namespace kalvendo::pc
