// The browser back end. The page (web/kalvendo-page.js) owns the DOM: it
// queues key records and wakes a waiting program; this file turns records
// into PC codes and draws the picture. Each wait that finds nothing queued
// suspends the program in one awaited promise that the next key, a resize or
// the deadline's single timer settles, so the page idles without a timer
// loop. Only the rows that changed are converted and put on the canvas.
#include "hosts/web/web_host.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "hosts/common/changed_rows.hpp"
#include "hosts/common/console_text.hpp"
#include "hosts/web/page_contract.hpp"
#include "pc/frame.hpp"
#include "pc/surface.hpp"
#include "text/utf8.hpp"

namespace {

// The page's side; KalvendoPage is defined by web/kalvendo-page.js.

// 1 when the canvas can be drawn on; else 0 with the reason in why.
EM_JS(int, PageOpenDisplay, (char* why, int why_size), {
  const reason = KalvendoPage.openDisplay();
  if (!reason) return 1;
  stringToUTF8(reason, why, why_size);
  return 0;
});
// Sizes the canvas's backing store to its device pixels and says how big;
// 1 when that gave it a new size, which the browser clears to black.
EM_JS(int, PageFitCanvas, (int* width, int* height), {
  const size = KalvendoPage.fitCanvas();
  HEAP32[width >> 2] = size[0];
  HEAP32[height >> 2] = size[1];
  return size[2] ? 1 : 0;
});
// Puts count canvas rows from first, of them only columns left..left+columns-1.
EM_JS(void, PagePutRows,
      (const uint32_t* pixels, int width, int first, int count, int left, int columns), {
        KalvendoPage.putRows(HEAPU8.buffer, pixels + width * first * 4, width, first, count, left,
                             columns);
      });
// 1 when a record was taken, 0 when none is queued.
EM_JS(int, PageTakeKey, (char* code, int code_size, char* key, int key_size, int* mods), {
  const record = KalvendoPage.takeKey();
  if (!record) return 0;
  stringToUTF8(record.code, code, code_size);
  stringToUTF8(record.key, key, key_size);
  HEAP32[mods >> 2] = record.mods;
  return 1;
});
// 1 once after the canvas changed size.
EM_JS(int, PageTakeResize, (), { return KalvendoPage.takeResize() ? 1 : 0; });
// Suspends the program until the next key or resize (1) or timeout_ms (0); a
// negative timeout waits without limit. The page resumes it just after the
// key handler or timer that wakes it: no promise is made for each blink.
// (No arrow function: the formatter would split its "=>".)
EM_JS(int, PageWait, (double timeout_ms), {
  return Asyncify.handleSleep(function(resume) { KalvendoPage.wait(timeout_ms, resume); });
});
EM_JS(double, PageNowMs, (), { return performance.now(); });
// Today, packed as page_contract.hpp says.
EM_JS(int, PageToday, (), { return KalvendoPage.today(); });
EM_JS(double, PageSeed, (), { return KalvendoPage.seed(); });
// The console's rows as text, for the page's live region and "Copy text".
EM_JS(void, PageShowText, (const char* utf8), { KalvendoPage.showText(UTF8ToString(utf8)); });
EM_JS(void, PageTerminalWrite, (const char* utf8),
      { KalvendoPage.terminalWrite(UTF8ToString(utf8)); });

}  // namespace

namespace kalvendo::hosts {

bool WebHost::OpenDisplay(int width, int height, std::string& why) {
  char reason[256];
  if (PageOpenDisplay(reason, sizeof reason) == 0) {
    why = reason;
    return false;
  }
  width_ = width;
  height_ = height;
  shown_.assign(static_cast<size_t>(width) * height, 0);
  open_ = true;
  // Keys the page queued before are type-ahead, as on a PC: they stay.
  // A canvas given a new size is black, as the picture's black rows are:
  // the first present draws and puts only the rows that are not, which
  // brings the first frame sooner. One that still shows the last run has
  // all of it replaced.
  whole_canvas_due_ = !FitCanvas();
  return true;
}

void WebHost::CloseDisplay() {
  open_ = false;
  pending_.Clear();
}

bool WebHost::FitCanvas() {
  const bool cleared = PageFitCanvas(&canvas_width_, &canvas_height_) != 0;
  canvas_width_ = std::max(canvas_width_, 1);
  canvas_height_ = std::max(canvas_height_, 1);
  // Left unset: every put is of pixels just drawn (a new canvas's black is
  // the browser's), and filling megabytes would delay the first frame.
  const size_t pixels = static_cast<size_t>(canvas_width_) * canvas_height_;
  if (pixels != canvas_pixels_) {
    canvas_.reset(new uint32_t[pixels]);
    canvas_pixels_ = pixels;
  }
  scaler_.Prepare(width_, height_, FitPicture(width_, height_, canvas_width_, canvas_height_));
  return cleared;
}

void WebHost::Present(const pc::Frame& frame) {
  const pc::Surface& surface = frame.surface;
  if (!open_) return;
  if (surface.Width() != width_ || surface.Height() != height_) {
    whole_canvas_due_ = true;  // this frame is not kept: the next compares all rows
    return;
  }
  const pc::ConsoleGrid& grid = frame.console;
  if (!text_grid_known_ || grid.chars != text_grid_.chars ||
      grid.wind_min.x != text_grid_.wind_min.x || grid.wind_min.y != text_grid_.wind_min.y ||
      grid.wind_max.x != text_grid_.wind_max.x || grid.wind_max.y != text_grid_.wind_max.y) {
    text_grid_ = grid;
    text_grid_known_ = true;
    std::string text = ConsoleText(grid);
    if (text != shown_text_) {
      shown_text_ = std::move(text);
      PageShowText(shown_text_.c_str());
    }
  }
  // A blink changes a few rows over the prompt's width: only the area drawn
  // on since the last frame is compared, and only what changed is drawn.
  const TargetArea changed =
      CopyChangedArea(surface, shown_, whole_canvas_due_ ? WholeArea(surface) : DirtyArea(surface));
  if (whole_canvas_due_) {
    whole_canvas_due_ = false;
    DrawWholeCanvas();
  } else if (changed.rows.last >= changed.rows.first) {
    DrawChanged(changed);
  }
}

namespace {

// ImageData is RGBA in memory order: little-endian words hold it as ABGR.
const std::array<uint32_t, 16>& CanvasColours() {
  static const std::array<uint32_t, 16> colours = [] {
    std::array<uint32_t, 16> words;
    for (size_t i = 0; i < words.size(); ++i) {
      words[i] = 0xFF000000u | static_cast<uint32_t>(pc::kPalette[i].b) << 16 |
                 static_cast<uint32_t>(pc::kPalette[i].g) << 8 | pc::kPalette[i].r;
    }
    return words;
  }();
  return colours;
}

}  // namespace

void WebHost::DrawWholeCanvas() {
  std::fill_n(canvas_.get(), canvas_pixels_, CanvasColours()[0]);
  scaler_.DrawRows(shown_.data(), CanvasColours(), canvas_.get(),
                   static_cast<size_t>(canvas_width_), 0, height_ - 1);
  PagePutRows(canvas_.get(), canvas_width_, 0, canvas_height_, 0, canvas_width_);
}

void WebHost::DrawChanged(TargetArea changed) {
  const TargetArea drawn =
      scaler_.DrawArea(shown_.data(), CanvasColours(), canvas_.get(),
                       static_cast<size_t>(canvas_width_), changed.rows, changed.columns);
  if (drawn.rows.last < drawn.rows.first || drawn.columns.last < drawn.columns.first) return;
  PagePutRows(canvas_.get(), canvas_width_, drawn.rows.first,
              drawn.rows.last - drawn.rows.first + 1, drawn.columns.first,
              drawn.columns.last - drawn.columns.first + 1);
}

void WebHost::HandleKey(std::string_view code, std::string_view key, KeyModifiers mods) {
  if (code == kPagePasteCode) {  // the page's record of a paste: its text in key
    pending_.Push(PastedKeys(key, pc::kMaxLineInput));
    return;
  }
  // A physical key by its position; a virtual keyboard's Enter or Backspace
  // may come with no position, then its key name (the same names) serves.
  PcKey pc_key = KeyFromCodeName(code);
  if (pc_key == PcKey::kNone) pc_key = KeyFromCodeName(key);
  pc::HostEvent event;
  if (KeyDownEvent(pc_key, mods, event)) {
    pending_.Push(event);
    return;
  }
  // Under Ctrl or Alt a PC types no character (the page reports AltGr as
  // neither). Key names such as "Shift" are more than one character.
  if (mods.ctrl || mods.alt || DecodeUtf8(key).size() != 1) return;
  std::vector<pc::HostEvent> keys;
  TextKeys(key, keys);
  pending_.Push(keys);
}

void WebHost::TakePageKeys() {
  char code[kPageCodeRoom], key[kPageKeyRoom];
  int mods = 0;
  while (PageTakeKey(code, sizeof code, key, sizeof key, &mods) != 0) {
    HandleKey(code, key,
              {(mods & kPageShift) != 0, (mods & kPageCtrl) != 0, (mods & kPageAlt) != 0,
               (mods & kPageNumLock) != 0});
  }
}

bool WebHost::WaitEvent(int64_t deadline_ms, pc::HostEvent& event) {
  for (;;) {
    if (open_) {
      if (PageTakeResize() != 0) {
        FitCanvas();
        DrawWholeCanvas();
      }
      TakePageKeys();
      if (pending_.Pop(event)) return true;
    } else if (deadline_ms == pc::kForever) {
      event = {pc::EventKind::kQuit, 0, false, 0};
      return true;
    }
    const int64_t now = NowMs();
    if (deadline_ms != pc::kForever && now >= deadline_ms) return false;
    PageWait(deadline_ms == pc::kForever ? -1.0 : static_cast<double>(deadline_ms - now));
  }
}

int64_t WebHost::NowMs() { return static_cast<int64_t>(std::floor(PageNowMs())); }

pc::HostDate WebHost::Today() { return UnpackPageDate(PageToday()); }

uint32_t WebHost::RandomSeed() { return static_cast<uint32_t>(PageSeed()); }

bool WebHost::TerminalWrite(const std::string& utf8) {
  PageTerminalWrite(utf8.c_str());
  return true;
}

bool WebHost::TerminalReadLine(std::string&) { return false; }

}  // namespace kalvendo::hosts
