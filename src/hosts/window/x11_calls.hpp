// The part of Xlib the window calls itself, taken from the library SDL is
// linked with (so a build without X11 development files still links), and
// what the window's Xlib error handlers found out.
#pragma once

#include <SDL_syswm.h>

namespace kalvendo::platform {

struct Xlib {
  decltype(&XSetErrorHandler) SetErrorHandler = nullptr;
  decltype(&XSetIOErrorHandler) SetIOErrorHandler = nullptr;
  decltype(&XInternAtom) InternAtom = nullptr;
  decltype(&XGetWindowProperty) GetWindowProperty = nullptr;
  decltype(&XFree) Free = nullptr;
  decltype(&XMoveResizeWindow) MoveResizeWindow = nullptr;
  decltype(&XRaiseWindow) RaiseWindow = nullptr;
  decltype(&XFlush) Flush = nullptr;

  // Finds them all, or none: false when some is missing.
  bool Load();
};
extern Xlib xlib;

// True once an Xlib error said that another client destroyed our window.
bool WindowDestroyedByOther();

}  // namespace kalvendo::platform
