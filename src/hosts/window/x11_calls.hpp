// The part of Xlib the window calls itself, taken from the library SDL is
// linked with (so a build without X11 development files still links), and
// what the window's Xlib error handlers found out.
#pragma once

#include <SDL_syswm.h>

namespace kalvendo::hosts {

struct Xlib {
  decltype(&XSetErrorHandler) SetErrorHandler = nullptr;
  decltype(&XSetIOErrorHandler) SetIOErrorHandler = nullptr;
  decltype(&XInternAtom) InternAtom = nullptr;
  decltype(&XGetWindowProperty) GetWindowProperty = nullptr;
  decltype(&XFree) Free = nullptr;
  decltype(&XMoveResizeWindow) MoveResizeWindow = nullptr;
  decltype(&XRaiseWindow) RaiseWindow = nullptr;
  decltype(&XGetGeometry) GetGeometry = nullptr;
  decltype(&XCreateSimpleWindow) CreateSimpleWindow = nullptr;
  decltype(&XDestroyWindow) DestroyWindow = nullptr;
  decltype(&XSelectInput) SelectInput = nullptr;
  decltype(&XConvertSelection) ConvertSelection = nullptr;
  decltype(&XSetSelectionOwner) SetSelectionOwner = nullptr;
  decltype(&XGetSelectionOwner) GetSelectionOwner = nullptr;
  decltype(&XChangeProperty) ChangeProperty = nullptr;
  decltype(&XDeleteProperty) DeleteProperty = nullptr;
  decltype(&XSendEvent) SendEvent = nullptr;
  decltype(&XFlush) Flush = nullptr;

  // Finds them all, or none: false when some is missing.
  bool Load();
};
extern Xlib xlib;

// True once an Xlib error said that another client destroyed our window.
bool WindowDestroyedByOther();

// Errors of the requests from `first` up to (not including) serial `end`
// are expected (requests about other clients' windows, which may be gone)
// and pass without a word; the few latest such ranges are kept.
void ExpectErrors(unsigned long first, unsigned long end);
// True when an expected error came since the range was set.
bool ExpectedErrorCame(unsigned long first);

}  // namespace kalvendo::hosts
