// The part of Xlib the window calls itself, taken from the library SDL is
// linked with (so a build without X11 development files still links), and
// what the window's Xlib error handlers found out.
#pragma once

#include <SDL_syswm.h>

namespace kalvendo::hosts {

// Each call once, by its name without the X: the members below and their
// loading in x11_calls.cpp both come from this list.
#define KALVENDO_XLIB_CALLS(CALL) \
  CALL(SetErrorHandler)           \
  CALL(SetIOErrorHandler)         \
  CALL(InternAtom)                \
  CALL(GetWindowProperty)         \
  CALL(Free)                      \
  CALL(MoveResizeWindow)          \
  CALL(ResizeWindow)              \
  CALL(RaiseWindow)               \
  CALL(GetGeometry)               \
  CALL(CreateSimpleWindow)        \
  CALL(DestroyWindow)             \
  CALL(SelectInput)               \
  CALL(ConvertSelection)          \
  CALL(SetSelectionOwner)         \
  CALL(GetSelectionOwner)         \
  CALL(ChangeProperty)            \
  CALL(DeleteProperty)            \
  CALL(SendEvent)                 \
  CALL(GetWindowAttributes)       \
  CALL(CreateGC)                  \
  CALL(FreeGC)                    \
  CALL(InitImage)                 \
  CALL(PutImage)                  \
  CALL(Flush)

struct Xlib {
#define KALVENDO_XLIB_MEMBER(name) decltype(&X##name) name = nullptr;
  KALVENDO_XLIB_CALLS(KALVENDO_XLIB_MEMBER)
#undef KALVENDO_XLIB_MEMBER

  // Finds them all, or says that some is missing (false).
  bool Load();

 private:
  bool loaded_ = false;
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
