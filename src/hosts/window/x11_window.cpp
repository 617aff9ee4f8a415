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
// every request about it fails, and none of that is worth a word. Nor is a
// request about another client's window that has gone (SDL's answer to a
// drag whose source quit, a clipboard requestor that gave up): that client
// ended, nothing of ours is wrong.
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
  if (error->error_code == BadWindow) return 0;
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

bool X11Window::PutArea(const void* pixels, int pitch, int width, int height, unsigned red_mask,
                        unsigned green_mask, unsigned blue_mask, int x, int y, int w, int h) {
  if (display_ == nullptr || window_destroyed.load()) return false;
  if (!put_checked_) {
    put_checked_ = true;
    XWindowAttributes attributes;
    if (xlib.GetWindowAttributes(display_, window_, &attributes) == 0 ||
        attributes.visual == nullptr || attributes.depth != 24) {
      return false;
    }
    depth_ = attributes.depth;
    red_mask_ = attributes.visual->red_mask;
    green_mask_ = attributes.visual->green_mask;
    blue_mask_ = attributes.visual->blue_mask;
    gc_ = xlib.CreateGC(display_, window_, 0, nullptr);
    put_usable_ = gc_ != nullptr;
  }
  if (!put_usable_ || red_mask != red_mask_ || green_mask != green_mask_ ||
      blue_mask != blue_mask_ || w <= 0 || h <= 0 ||
      static_cast<long>(w) * h > kMostPutPixels) {
    return false;
  }
  XImage image{};
  image.width = width;
  image.height = height;
  image.format = ZPixmap;
  image.data = static_cast<char*>(const_cast<void*>(pixels));
  image.byte_order = ImageByteOrder(display_);
  image.bitmap_unit = 32;
  image.bitmap_bit_order = BitmapBitOrder(display_);
  image.bitmap_pad = 32;
  image.depth = depth_;
  image.bytes_per_line = pitch;
  image.bits_per_pixel = 32;
  image.red_mask = red_mask_;
  image.green_mask = green_mask_;
  image.blue_mask = blue_mask_;
  if (xlib.InitImage(&image) == 0) {
    put_usable_ = false;
    return false;
  }
  // Xlib copies the pixels into its request before it returns.
  xlib.PutImage(display_, window_, gc_, &image, x, y, x, y, static_cast<unsigned>(w),
                static_cast<unsigned>(h));
  xlib.Flush(display_);
  return true;
}

void X11Window::ReleaseDrawing() {
  if (display_ != nullptr && gc_ != nullptr) xlib.FreeGC(display_, gc_);
  gc_ = nullptr;
  put_checked_ = put_usable_ = false;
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
  // The connection's end took the graphics context with it.
  gc_ = nullptr;
  put_checked_ = put_usable_ = false;
  input_time_ = 0;
  released_key_ = 0;
  press_after_release_ = false;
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

bool X11Window::WindowManagerFullscreen() {
  const Atom fullscreen = xlib.InternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  const int result =
      xlib.GetWindowProperty(display_, window_, xlib.InternAtom(display_, "_NET_WM_STATE", False),
                             0, 64, False, XA_ATOM, &type, &format, &count, &after, &value);
  bool found = false;
  if (result == Success && type == XA_ATOM && format == 32 && value != nullptr) {
    const Atom* states = reinterpret_cast<const Atom*>(value);
    found = std::find(states, states + count, fullscreen) != states + count;
  }
  if (value != nullptr) xlib.Free(value);
  return found;
}

void X11Window::AskWindowManagerFullscreen(bool fullscreen) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_;
  event.xclient.message_type = xlib.InternAtom(display_, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = fullscreen ? 1 : 0;  // add or remove
  event.xclient.data.l[1] =
      static_cast<long>(xlib.InternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False));
  event.xclient.data.l[3] = 1;  // asked by an application
  xlib.SendEvent(display_, DefaultRootWindow(display_), False,
                 SubstructureRedirectMask | SubstructureNotifyMask, &event);
  xlib.Flush(display_);
}

// Full screen is what the window manager says where one runs (one that
// started or restarted meanwhile may have made the window full screen, or
// dropped it, behind SDL's back); else ours, or a killed window manager's
// that still covers the display. Leaving it always gives the window the
// size it had before: a window manager that came since has no earlier size
// to give back.
void X11Window::ToggleFullscreen() {
  const bool window_manager = HasWindowManager();
  const bool sdl_fullscreen = (SDL_GetWindowFlags(sdl_window_) & SDL_WINDOW_FULLSCREEN) != 0;
  const bool wm_fullscreen = window_manager && WindowManagerFullscreen();
  SDL_Rect bounds;
  const bool have_bounds =
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(sdl_window_)), &bounds) == 0;
  const bool covers = !have_bounds || (real_width_ == bounds.w && real_height_ == bounds.h);
  if (own_fullscreen_ || (window_manager ? wm_fullscreen : sdl_fullscreen && covers)) {
    own_fullscreen_ = false;
    if (sdl_fullscreen) {
      SDL_SetWindowFullscreen(sdl_window_, 0);
    } else if (wm_fullscreen) {
      AskWindowManagerFullscreen(false);
    }
    if (windowed_.w <= 0) return;
    if (window_manager) {
      // (Asked after the full screen's end, so it comes after the window
      // manager's own idea of the size.)
      xlib.ResizeWindow(display_, window_, static_cast<unsigned>(windowed_.w),
                        static_cast<unsigned>(windowed_.h));
      xlib.Flush(display_);
    } else {
      MoveResizeByHand(windowed_.x, windowed_.y, windowed_.w, windowed_.h);
      // A killed window manager's word that the window is full screen
      // would mislead the next one.
      xlib.DeleteProperty(display_, window_, xlib.InternAtom(display_, "_NET_WM_STATE", False));
      xlib.Flush(display_);
    }
    return;
  }
  KeepWindowedGeometry(window_manager);
  if (!window_manager && have_bounds) {
    own_fullscreen_ = true;
    MoveResizeByHand(bounds.x, bounds.y, bounds.w, bounds.h);
    return;
  }
  // SDL believes in a full screen the window manager has dropped: asked
  // again, it would do nothing.
  if (sdl_fullscreen) {
    AskWindowManagerFullscreen(true);
  } else {
    SDL_SetWindowFullscreen(sdl_window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
}

bool X11Window::HandleEvent(const XEvent& event) {
  if (event.type == KeyPress || event.type == KeyRelease) input_time_ = event.xkey.time;
  if (event.type == KeyRelease) released_key_ = event.xkey.keycode;
  if (event.type == KeyPress) {
    press_after_release_ = event.xkey.keycode == released_key_;
    released_key_ = 0;
  }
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
