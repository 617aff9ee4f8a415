// The native Windows back end: a Win32 window that shows the picture scaled
// by the shared scaler into a 32-bit DIB section (sharp at whole factors,
// letterboxed), keys turned into the PC's codes through the shared key map
// (WM_KEYDOWN for the keys that give codes, WM_CHAR for typed text, so any
// layout types its own letters), the window's own keys from the shared
// host-action table (F11 and Alt+Enter full screen on the window's monitor,
// PrintScreen or Ctrl+F5 a screenshot into Pictures, Ctrl+Insert copy,
// Shift+Insert paste), and the console it was started from, if any, as
// text mode's terminal. The window's parts are in win32_window.cpp, the keys
// in win32_keys.cpp, the clipboard, screenshots and notices in
// win32_capture.cpp.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/event_queue.hpp"
#include "hosts/common/scaler.hpp"
#include "pc/host.hpp"
#include "text/utf16.hpp"

namespace kalvendo::hosts {

// The exit statuses of the ends Windows announces, as the POSIX hosts give
// the signals that stand for the same: a log-off as a hang-up (128 + SIGHUP),
// a shut-down as SIGTERM's 128 + 15. Closing the window is Esc's 0, as on X11.
constexpr int kLogOffStatus = 129;
constexpr int kShutDownStatus = 143;

class Win32Host : public pc::Host {
 public:
  Win32Host();
  ~Win32Host() override;
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  // Opens a window titled "Kalvendo" on the monitor under the pointer, at
  // the largest whole factor of the picture that fits in 85% of that
  // monitor's work area (at least 1x), centred in it.
  bool OpenDisplay(int width, int height, std::string& why) override;
  void CloseDisplay() override;
  // Keeps the frame; only what changed is scaled and sent.
  void Present(const pc::Frame& frame) override;
  // Sleeps in MsgWaitForMultipleObjects until a message, then handles the
  // window's messages; returns with a key, a Ctrl+Break, a quit or at the
  // deadline. Without a window it sleeps to the deadline, and a wait
  // without one gets kQuit (status 0).
  bool WaitEvent(int64_t deadline_ms, pc::HostEvent& event) override;
  // QueryPerformanceCounter's milliseconds since the host was made.
  int64_t NowMs() override;
  // GetLocalTime's date.
  pc::HostDate Today() override;
  uint32_t RandomSeed() override;
  // The console or the pipe the program was started with (win32_console.hpp).
  bool TerminalWrite(const std::string& utf8) override;
  bool TerminalReadLine(std::string& utf8_line) override;

  // The window procedure's work, for this host's window.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  static constexpr const wchar_t* kTitle = L"Kalvendo";
  // How long a message stays in the title.
  static constexpr int64_t kTitleMessageMs = 4000;

  // Handles every message waiting in the thread's queue.
  void PumpMessages();
  // A key-down: true when it was taken (a host key, or one that gave a
  // code), so that it must not be translated into characters as well.
  bool HandleKeyDown(const MSG& message);
  void HandleChar(wchar_t unit);
  // The client area's DIB anew at its current size, drawn whole.
  void ResizeCanvas();
  // Draws the picture's area (its rows and columns) into the DIB, scaled
  // and letterboxed, and sends it to the screen; whole_window: all of it.
  void DrawArea(TargetArea area, bool whole_window);
  void Redraw();
  void ToggleFullscreen();
  bool Fullscreen() const { return fullscreen_; }
  // Shows "Kalvendo: message" as the title for a few seconds, and in full
  // screen on the screen too.
  void ShowInTitle(const std::string& message);
  void SaveScreen();
  void CopyText();
  void PasteText();

  HWND window_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  // The DIB section the picture is scaled into, the client area's size.
  HDC canvas_dc_ = nullptr;
  HBITMAP canvas_ = nullptr;
  HGDIOBJ canvas_old_ = nullptr;
  uint32_t* pixels_ = nullptr;
  int canvas_width_ = 0;
  int canvas_height_ = 0;
  Scaler scaler_;
  // The shown picture's palette indices and console text.
  std::vector<uint8_t> shown_;
  // A frame was not kept: the next one is compared whole.
  bool compare_all_due_ = true;
  pc::ConsoleGrid shown_console_;
  EventQueue pending_;
  // Full screen: the window's style and place before it, to go back to.
  bool fullscreen_ = false;
  LONG windowed_style_ = 0;
  WINDOWPLACEMENT windowed_place_{};
  // When the title's message gives way to the plain title again; -1: none.
  int64_t title_until_ms_ = -1;
  // When a wait last ended with nothing in the queue; -1: never.
  int64_t found_nothing_ms_ = -1;
  // The message while in full screen (code page 866); empty: none.
  std::string notice_;
  // Typed UTF-16 units joined into characters.
  Utf16Joiner typed_;
  // PrintScreen's key-down, when Windows sends one, so its key-up does not
  // take a second screenshot.
  bool print_screen_down_ = false;
  // Typing hides the pointer over the window until it moves.
  bool pointer_hidden_ = false;
  LARGE_INTEGER counter_start_{};
  LARGE_INTEGER counter_frequency_{};
};

}  // namespace kalvendo::hosts
