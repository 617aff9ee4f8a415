// The browser back end (emscripten): the picture on the page's canvas,
// scaled by the shared scaler to the canvas's device pixels, keys from the
// page's key and input events through the shared key map, the page's clock
// and local date, and the console's rows as text for the page's screen
// reader region and clipboard. The program stays blocking: a wait suspends it (Asyncify)
// until the page has a key for it or the deadline passes, so an idle page
// runs no code at all. The page's side is web/kalvendo-page.js; emscripten
// itself stays in web_host.cpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/event_queue.hpp"
#include "hosts/common/keymap.hpp"
#include "hosts/common/scaler.hpp"
#include "pc/host.hpp"

namespace kalvendo::hosts {

class WebHost : public pc::Host {
 public:
  // Fails only in a browser that gives the page no 2D canvas.
  bool OpenDisplay(int width, int height, std::string& why) override;
  // Keeps the last picture on the canvas (the page says the program ended).
  void CloseDisplay() override;
  // Draws only the rows that changed since the last present (the first after
  // opening, the whole canvas); the host keeps the picture and redraws it by
  // itself when the canvas changes size.
  void Present(const pc::Frame& frame) override;
  // Suspends the program until a key, a Ctrl+Break or the deadline. A
  // resize of the canvas is handled here and never returned. Without a
  // display a wait without a deadline gets kQuit (status 0): no key can come.
  bool WaitEvent(int64_t deadline_ms, pc::HostEvent& event) override;
  // The page's monotonic clock.
  int64_t NowMs() override;
  // The browser's local date (or the page's fixed test date).
  pc::HostDate Today() override;
  // From the clock (or the page's fixed test seed).
  uint32_t RandomSeed() override;
  // Text mode's output goes to the page, which shows it below the picture.
  bool TerminalWrite(const std::string& utf8) override;
  // A page has no line input: always end of input.
  bool TerminalReadLine(std::string& utf8_line) override;

 private:
  // Sizes the canvas to its device pixels and the scaler to the canvas;
  // true when the canvas got a new size (the browser cleared it to black).
  bool FitCanvas();
  // Draws the shown picture on the whole canvas and puts it there.
  void DrawWholeCanvas();
  // Draws what the picture's rows and columns `changed` cover, and puts only that.
  void DrawChanged(TargetArea changed);
  // Moves what the page has queued (keys, typed text) into pending_.
  void TakePageKeys();
  void HandleKey(std::string_view code, std::string_view key, KeyModifiers mods);

  bool open_ = false;
  bool whole_canvas_due_ = false;
  int width_ = 0;
  int height_ = 0;
  int canvas_width_ = 0;
  int canvas_height_ = 0;
  // The shown picture's palette indices, and the canvas's RGBA pixels.
  std::vector<uint8_t> shown_;
  std::unique_ptr<uint32_t[]> canvas_;
  size_t canvas_pixels_ = 0;
  Scaler scaler_;
  EventQueue pending_;
  // The console's text as the page last got it, and the grid it came from:
  // turning the grid into text costs more than the rest of a blink, and a
  // blink does not change the grid.
  std::string shown_text_;
  pc::ConsoleGrid text_grid_;
  bool text_grid_known_ = false;
};

}  // namespace kalvendo::hosts
