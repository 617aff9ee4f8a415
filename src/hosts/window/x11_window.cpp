// The X11 side of the window (see x11_window.hpp), and the process's Xlib
// error handlers that it sets while a window is watched.
#include "hosts/window/x11_window.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <vector>

#include "hosts/window/sdl_host.hpp"
#include "hosts/window/x11_calls.hpp"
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

bool X11Window::Watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      !xlib.Load()) {
    return false;
  }
  sdl_window_ = window;
  display_ = info.info.x11.display;
  window_ = info.info.x11.window;
  // Until the server tells otherwise, the size the window was made with.
  SDL_GetWindowSize(window, &real_width_, &real_height_);
  window_destroyed = false;
  watched_window = window_;
  previous_error_handler = xlib.SetErrorHandler(OnXError);
  previous_io_error_handler = xlib.SetIOErrorHandler(OnXConnectionLost);
  // Configure and destroy notices of our window come as SDL_SYSWMEVENT.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SetIcons();
  own_fullscreen_ = false;
  windowed_ = {};
  return true;
}

void X11Window::SetIcons() {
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
  xlib.ChangeProperty(display_, window_, xlib.InternAtom(display_, "_NET_WM_ICON", False),
                      XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(icons.data()),
                      static_cast<int>(icons.size()));
}

void X11Window::Unwatch() {
  if (display_ == nullptr) return;
  xlib.SetErrorHandler(previous_error_handler);
  xlib.SetIOErrorHandler(previous_io_error_handler);
  watched_window = 0;
  sdl_window_ = nullptr;
  display_ = nullptr;
  window_ = 0;
  real_width_ = real_height_ = 0;
  input_time_ = 0;
  own_fullscreen_ = false;
}

// A window manager says it runs by naming, on the root window, a window of
// its own that names itself the same way; a killed one leaves the root's
// property behind, naming a window that is gone.
bool X11Window::HasWindowManager() {
  const Atom check = xlib.InternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  const auto named_window = [&](Window window) -> Window {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    const unsigned long first = NextRequest(display_);
    ExpectErrors(first, first + 1);
    const int result = xlib.GetWindowProperty(display_, window, check, 0, 1, False, XA_WINDOW,
                                              &type, &format, &count, &after, &value);
    Window named = 0;
    if (result == Success && type == XA_WINDOW && format == 32 && count == 1 && value != nullptr) {
      named = *reinterpret_cast<const Window*>(value);
    }
    if (value != nullptr) xlib.Free(value);
    return named;
  };
  const Window wm_window = named_window(DefaultRootWindow(display_));
  return wm_window != 0 && named_window(wm_window) == wm_window;
}

// The window's place and size, taken from the server when it leaves the
// window: the notices of earlier moves may still be on their way.
void X11Window::KeepWindowedGeometry(bool window_manager) {
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (xlib.GetGeometry(display_, window_, &root, &x, &y, &w, &h, &border, &depth) == 0) {
    return;
  }
  windowed_ = {x, y, static_cast<int>(w), static_cast<int>(h)};
  // In a window manager's frame the place is the frame's business.
  if (window_manager) SDL_GetWindowPosition(sdl_window_, &windowed_.x, &windowed_.y);
}

void X11Window::MoveResizeByHand(int x, int y, int w, int h) {
  xlib.MoveResizeWindow(display_, window_, x, y, static_cast<unsigned>(w),
                        static_cast<unsigned>(h));
  xlib.RaiseWindow(display_, window_);
  xlib.Flush(display_);
}

bool X11Window::Fullscreen() const {
  return own_fullscreen_ || (SDL_GetWindowFlags(sdl_window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void X11Window::ToggleFullscreen() {
  const bool window_manager = HasWindowManager();
  if (own_fullscreen_) {
    own_fullscreen_ = false;
    MoveResizeByHand(windowed_.x, windowed_.y, windowed_.w, windowed_.h);
    return;
  }
  if ((SDL_GetWindowFlags(sdl_window_) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(sdl_window_, 0);
    // The window manager that filled the screen is gone: nobody else gives
    // the window back.
    if (!window_manager && windowed_.w > 0) {
      MoveResizeByHand(windowed_.x, windowed_.y, windowed_.w, windowed_.h);
    }
    return;
  }
  KeepWindowedGeometry(window_manager);
  SDL_Rect bounds;
  if (!window_manager &&
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(sdl_window_)), &bounds) == 0) {
    own_fullscreen_ = true;
    MoveResizeByHand(bounds.x, bounds.y, bounds.w, bounds.h);
    return;
  }
  SDL_SetWindowFullscreen(sdl_window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool X11Window::HandleEvent(const XEvent& event) {
  if (event.type == KeyPress || event.type == KeyRelease) input_time_ = event.xkey.time;
  if (event.type == ButtonPress) input_time_ = event.xbutton.time;
  if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
    window_destroyed = true;
  } else if (event.type == ConfigureNotify && event.xconfigure.window == window_ &&
             (event.xconfigure.width != real_width_ || event.xconfigure.height != real_height_)) {
    real_width_ = event.xconfigure.width;
    real_height_ = event.xconfigure.height;
    return true;
  }
  return false;
}

}  // namespace kalvendo::hosts
