// The SDL2 window back end: a resizable window that shows the picture scaled
// sharply to the largest rectangle of its shape that fits (see scaler.hpp),
// keys turned into the codes a PC keyboard gives in code page 866, the
// window's own keys (Alt+Enter and F11 fullscreen, PrintScreen or Ctrl+F5 a
// screenshot, Ctrl+Insert or Ctrl+Shift+C copy, Shift+Insert or Ctrl+Shift+V
// paste, and the middle button's paste of the primary selection), and the
// terminal the program was started from for text mode. SDL itself stays in
// this folder's sources; this header only names its types.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/scaler.hpp"
#include "hosts/posix/posix_host.hpp"
#include "hosts/window/x11_window.hpp"
#include "pc/host.hpp"

struct SDL_Rect;
struct SDL_Window;
struct SDL_Surface;
union SDL_Event;
struct SDL_KeyboardEvent;

namespace kalvendo::hosts {

class X11Selection;
enum class PasteOutcome : int;

// The exit status when the window system goes away under the program or
// another program destroys its window.
constexpr int kWindowSystemGoneStatus = 1;

// One SdlHost at a time: while its display is open it owns the process's
// SIGINT, SIGTERM and SIGHUP handlers.
class SdlHost : public PosixHost {
 public:
  SdlHost();
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  // Opens a window titled "Kalvendo" at the largest whole factor of the
  // picture's size that fits in 85% of the usable desktop, at least 1x.
  // Fails, with SDL's reason or ours, when there is no window system; SDL's
  // "offscreen" and "dummy" drivers count as none unless SDL_VIDEODRIVER
  // asks for them. While open, SIGINT, SIGTERM and
  // SIGHUP (those not ignored at start) become kQuit with status 128 +
  // signal number. A lost X connection ends the process at once with
  // kWindowSystemGoneStatus and a line on stderr; a window destroyed by
  // another client becomes kQuit with that status, after such a line.
  bool OpenDisplay(int width, int height, std::string& why) override;
  // Destroys the window and gives the signals back (see SignalWatch).
  // Harmless when nothing is open.
  void CloseDisplay() override;
  // Shows the frame's picture: only the part of the rows drawn on since the
  // last present that changed is converted and sent. The host keeps the
  // picture and redraws it by itself on expose and resize. Ignored while no display is open, and for a
  // surface of another size than the display's.
  void Present(const pc::Frame& frame) override;
  // Sleeps in SDL's event wait until a key, a Ctrl+Break, a quit or the
  // deadline. Window events (expose, resize) and the window's own keys are
  // handled here and never returned; a paste comes back as typed keys.
  // Without a display no key can come: it sleeps to the deadline, and a wait
  // without one gets kQuit (status 0).
  bool WaitEvent(int64_t deadline_ms, pc::HostEvent& event) override;

 private:
  static constexpr const char* kTitle = "Kalvendo";
  // The desktop entry's id (its file name without ".desktop").
  static constexpr const char* kDesktopId = "org.example.kalvendo";
  // How long a message stays in the title.
  static constexpr int64_t kTitleMessageMs = 4000;

  // Draws what picture rows `rows`, columns `columns` cover into the window,
  // scaled and letterboxed, and sends only that.
  void DrawArea(Span rows, Span columns, bool whole_window);
  void Redraw();
  void HandleEvent(const SDL_Event& sdl_event);
  void HandleKeyDown(const SDL_KeyboardEvent& key);
  void HandleX11Event(const SDL_Event& sdl_event);
  void ToggleFullscreen();
  bool Fullscreen() const;
  // Shows "Kalvendo: message" as the title for a few seconds, and in full
  // screen on the screen too (see DrawNotice).
  void ShowInTitle(const std::string& message);
  // Draws the notice, if any, on the canvas; the box it took.
  SDL_Rect DrawNotice(SDL_Surface* canvas, const std::array<uint32_t, 16>& colours);
  void SaveScreen();
  void CopyText();
  // Types the first line of the clipboard (or of the primary selection).
  void PasteText(bool primary);
  void FinishPaste(PasteOutcome outcome, const std::string& text);
  // While a paste waits for its text: handles the window's events but leaves
  // the keys queued behind it, at most until the deadline.
  void WaitBehindPaste(int64_t until_ms);
  // A look for events that is not to wait (the blinking prompt's key check
  // between two frames) within a millisecond of one that found nothing
  // need not make SDL read the X connection again: what came since is taken
  // by the next wait, as a key that comes during a wait is. True then,
  // unless SDL's queue holds something (a signal's event).
  bool NothingToPump() const;
  static constexpr std::chrono::microseconds kLookAgainAfter{1000};
  static constexpr std::chrono::steady_clock::time_point kLongAgo{};
  void HandleText(const char* utf8);
  void DropFollowingText();
  // The text event (if any) that SDL queued for the key just read.
  bool FollowingText(std::string& utf8);
  void StartSignalWatch();
  void StopSignalWatch();

  SDL_Window* window_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  // Under X11: what SDL does not do right there (see x11_window.hpp).
  X11Window x11_;
  bool window_lost_ = false;
  // Under X11 the selections, asked for and offered by ourselves.
  std::unique_ptr<X11Selection> selection_;
  bool paste_primary_ = false;
  bool pointer_shown_ = true;
  // When the title's message gives way to the plain title again; -1: none.
  int64_t title_until_ms_ = -1;
  // When SDL's last look for events found none, for NothingToPump.
  std::chrono::steady_clock::time_point found_nothing_at_ = kLongAgo;
  // The title's message while in full screen (code page 866), drawn over
  // the window until the title's message ends; empty: none.
  std::string notice_;
  // The shown picture's palette indices: what changed is found against it,
  // and expose and resize redraw from it.
  std::vector<uint8_t> shown_;
  // The next present compares every row, not only those the surface marks
  // as drawn on: after opening, and after a frame that was not kept.
  bool compare_all_ = true;
  // The shown console text, for Ctrl+Insert.
  pc::ConsoleGrid shown_console_;
  // The palette in the window's pixel format, made again for another format.
  std::array<uint32_t, 16> colours_{};
  uint32_t colours_format_ = 0;
  Scaler scaler_;
  // A 32-bit copy of the window for surfaces of other pixel formats.
  SDL_Surface* staging_ = nullptr;
  bool video_started_ = false;
  uint32_t signal_event_type_ = 0;
};

}  // namespace kalvendo::hosts
