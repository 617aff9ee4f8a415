// The X11 specifics of the window. A little of Xlib is used directly,
// through the copy SDL itself loaded: the window's real size (SDL believes a
// fullscreen request that no window manager carried out), fullscreen by
// ourselves where no window manager is running, and a clean end when the X
// server goes away or another client destroys the window, where Xlib would
// print and exit on its own.
#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/window/sdl_host.hpp"
#include "hosts/window/x11_calls.hpp"
#include "hosts/window/x11_selection.hpp"
#include "kalvendo_icon.hpp"

namespace kalvendo::hosts {

namespace {

// Xlib's handlers are the process's; they reach the host through these.
std::atomic<unsigned long> watched_window{0};
std::atomic<bool> window_destroyed{false};
XErrorHandler previous_error_handler = nullptr;
XIOErrorHandler previous_io_error_handler = nullptr;

// The latest ranges of request serials whose errors are expected. Xlib calls
// the handler on the thread that reads the connection, which is ours.
struct ExpectedRange {
  unsigned long first = 0, end = 0;
  bool came = false;
};
ExpectedRange expected[8];
size_t next_expected = 0;

// Errors about our window mean another client destroyed it; once it is gone
// every request about it fails, and none of that is worth a word.
int OnXError(Display* display, XErrorEvent* error) {
  for (ExpectedRange& range : expected) {
    if (error->serial >= range.first && error->serial < range.end) {
      range.came = true;
      return 0;
    }
  }
  const unsigned long window = watched_window.load();
  if (window != 0 && (window_destroyed.load() || error->resourceid == window)) {
    window_destroyed = true;
    return 0;
  }
  return previous_error_handler != nullptr ? previous_error_handler(display, error) : 0;
}

// Xlib never returns from a lost connection; it would print and exit(1).
// We end the same way, with one line that says what happened.
[[noreturn]] int OnXConnectionLost(Display*) {
  std::fflush(stdout);
  constexpr std::string_view kLine = "kalvendo: lost the connection to the window system\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine.data(), kLine.size());
  _exit(kWindowSystemGoneStatus);
}

}  // namespace

bool WindowDestroyedByOther() { return window_destroyed.load(); }

void ExpectErrors(unsigned long first, unsigned long end) {
  expected[next_expected] = {first, end, false};
  next_expected = (next_expected + 1) % std::size(expected);
}

bool ExpectedErrorCame(unsigned long first) {
  for (const ExpectedRange& range : expected) {
    if (range.first == first && range.end > first) return range.came;
  }
  return false;
}

void SdlHost::WatchX11Window() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      !xlib.Load()) {
    return;
  }
  x_display_ = info.info.x11.display;
  x_window_ = info.info.x11.window;
  // Until the server tells otherwise, the size the window was made with.
  SDL_GetWindowSize(window_, &real_width_, &real_height_);
  window_destroyed = false;
  watched_window = x_window_;
  previous_error_handler = xlib.SetErrorHandler(OnXError);
  previous_io_error_handler = xlib.SetIOErrorHandler(OnXConnectionLost);
  // Configure and destroy notices of our window come as SDL_SYSWMEVENT.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SetX11Icons();
  auto selection = std::make_unique<X11Selection>();
  if (selection->Open(x_display_)) selection_ = std::move(selection);
  windowed_ = {};
}

void SdlHost::SetX11Icons() {
  // Each size as its width, height and pixels, in the longs that Xlib
  // takes for 32-bit items, ARGB.
  std::vector<unsigned long> icons;
  const uint8_t* rgba = kWindowIconSet;
  for (const int size : kWindowIconSizes) {
    icons.push_back(static_cast<unsigned long>(size));
    icons.push_back(static_cast<unsigned long>(size));
    for (int i = 0; i < size * size; ++i, rgba += 4) {
      icons.push_back(static_cast<unsigned long>(rgba[3]) << 24 | rgba[0] << 16 | rgba[1] << 8 |
                      rgba[2]);
    }
  }
  xlib.ChangeProperty(x_display_, x_window_, xlib.InternAtom(x_display_, "_NET_WM_ICON", False),
                      XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(icons.data()),
                      static_cast<int>(icons.size()));
}

void SdlHost::UnwatchX11Window() {
  if (x_display_ == nullptr) return;
  selection_.reset();
  xlib.SetErrorHandler(previous_error_handler);
  xlib.SetIOErrorHandler(previous_io_error_handler);
  watched_window = 0;
  x_display_ = nullptr;
  x_window_ = 0;
  real_width_ = real_height_ = 0;
  window_lost_ = false;
}

// A window manager says it runs by naming, on the root window, a window of
// its own that names itself the same way; a killed one leaves the root's
// property behind, naming a window that is gone.
bool SdlHost::HasWindowManager() {
  if (x_display_ == nullptr) return true;
  const Atom check = xlib.InternAtom(x_display_, "_NET_SUPPORTING_WM_CHECK", False);
  const auto named_window = [&](Window window) -> Window {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    const unsigned long first = NextRequest(x_display_);
    ExpectErrors(first, first + 1);
    const int result = xlib.GetWindowProperty(x_display_, window, check, 0, 1, False, XA_WINDOW,
                                              &type, &format, &count, &after, &value);
    Window named = 0;
    if (result == Success && type == XA_WINDOW && format == 32 && count == 1 && value != nullptr) {
      named = *reinterpret_cast<const Window*>(value);
    }
    if (value != nullptr) xlib.Free(value);
    return named;
  };
  const Window wm_window = named_window(DefaultRootWindow(x_display_));
  return wm_window != 0 && named_window(wm_window) == wm_window;
}

// The window's place and size, taken from the server when it leaves the
// window: the notices of earlier moves may still be on their way.
void SdlHost::KeepWindowedGeometry(bool window_manager) {
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (xlib.GetGeometry(x_display_, x_window_, &root, &x, &y, &w, &h, &border, &depth) == 0) {
    return;
  }
  windowed_ = {x, y, static_cast<int>(w), static_cast<int>(h)};
  // In a window manager's frame the place is the frame's business.
  if (window_manager) SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
}

void SdlHost::MoveResizeByHand(int x, int y, int w, int h) {
  xlib.MoveResizeWindow(x_display_, x_window_, x, y, static_cast<unsigned>(w),
                        static_cast<unsigned>(h));
  xlib.RaiseWindow(x_display_, x_window_);
  xlib.Flush(x_display_);
}

// With a window manager SDL asks it; without one SDL only believes the
// window changed, so the window is moved over the display by hand.
void SdlHost::ToggleFullscreen() {
  // The title shows again, or stays hidden with nothing new to say.
  notice_.clear();
  const bool window_manager = HasWindowManager();
  if (own_fullscreen_) {
    own_fullscreen_ = false;
    MoveResizeByHand(windowed_.x, windowed_.y, windowed_.w, windowed_.h);
    return;
  }
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(window_, 0);
    // The window manager that filled the screen is gone: nobody else gives
    // the window back.
    if (!window_manager && windowed_.w > 0) {
      MoveResizeByHand(windowed_.x, windowed_.y, windowed_.w, windowed_.h);
    }
    return;
  }
  if (x_display_ != nullptr) KeepWindowedGeometry(window_manager);
  SDL_Rect bounds;
  if (!window_manager &&
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) == 0) {
    own_fullscreen_ = true;
    MoveResizeByHand(bounds.x, bounds.y, bounds.w, bounds.h);
    return;
  }
  SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlHost::HandleX11Event(const SDL_Event& sdl_event) {
  const SDL_SysWMmsg* message = sdl_event.syswm.msg;
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x_event = message->msg.x11.event;
  // The server's time of the latest key or button: the selections are
  // asked for and taken at that time.
  if (x_event.type == KeyPress || x_event.type == KeyRelease) x_time_ = x_event.xkey.time;
  if (x_event.type == ButtonPress) x_time_ = x_event.xbutton.time;
  PasteOutcome outcome;
  std::string text;
  if (selection_ != nullptr && selection_->HandleEvent(x_event, NowMs(), outcome, text)) {
    FinishPaste(outcome, text);
  }
  if (x_event.type == DestroyNotify && x_event.xdestroywindow.window == x_window_) {
    window_destroyed = true;
  } else if (x_event.type == ConfigureNotify && x_event.xconfigure.window == x_window_ &&
             (x_event.xconfigure.width != real_width_ ||
              x_event.xconfigure.height != real_height_)) {
    real_width_ = x_event.xconfigure.width;
    real_height_ = x_event.xconfigure.height;
    Redraw();
  }
}

}  // namespace kalvendo::hosts
