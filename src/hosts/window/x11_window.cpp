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
#include <string_view>

#include "hosts/window/sdl_host.hpp"
#include "hosts/window/x11_calls.hpp"

namespace kalvendo::platform {

namespace {

// Xlib's handlers are the process's; they reach the host through these.
std::atomic<unsigned long> watched_window{0};
std::atomic<bool> window_destroyed{false};
XErrorHandler previous_error_handler = nullptr;
XIOErrorHandler previous_io_error_handler = nullptr;

// Errors about our window mean another client destroyed it; once it is gone
// every request about it fails, and none of that is worth a word.
int OnXError(Display* display, XErrorEvent* error) {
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
}

void SdlHost::UnwatchX11Window() {
  if (x_display_ == nullptr) return;
  xlib.SetErrorHandler(previous_error_handler);
  xlib.SetIOErrorHandler(previous_io_error_handler);
  watched_window = 0;
  x_display_ = nullptr;
  x_window_ = 0;
  real_width_ = real_height_ = 0;
  window_lost_ = false;
}

bool SdlHost::HasWindowManager() {
  if (x_display_ == nullptr) return true;
  const Atom check = xlib.InternAtom(x_display_, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  const int result =
      xlib.GetWindowProperty(x_display_, DefaultRootWindow(x_display_), check, 0, 1, False,
                             XA_WINDOW, &type, &format, &count, &after, &value);
  if (value != nullptr) xlib.Free(value);
  return result == Success && count == 1;
}

// With a window manager SDL asks it; without one SDL only believes the
// window changed, so the window is moved over the display by hand.
void SdlHost::ToggleFullscreen() {
  if (own_fullscreen_) {
    own_fullscreen_ = false;
    xlib.MoveResizeWindow(x_display_, x_window_, windowed_.x, windowed_.y,
                          static_cast<unsigned>(windowed_.w), static_cast<unsigned>(windowed_.h));
    xlib.Flush(x_display_);
    return;
  }
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(window_, 0);
    return;
  }
  SDL_Rect bounds;
  if (!HasWindowManager() &&
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) == 0) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    windowed_.w = real_width_;
    windowed_.h = real_height_;
    own_fullscreen_ = true;
    xlib.MoveResizeWindow(x_display_, x_window_, bounds.x, bounds.y,
                          static_cast<unsigned>(bounds.w), static_cast<unsigned>(bounds.h));
    xlib.RaiseWindow(x_display_, x_window_);
    xlib.Flush(x_display_);
    return;
  }
  SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlHost::HandleX11Event(const SDL_Event& sdl_event) {
  const SDL_SysWMmsg* message = sdl_event.syswm.msg;
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x_event = message->msg.x11.event;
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

}  // namespace kalvendo::platform
