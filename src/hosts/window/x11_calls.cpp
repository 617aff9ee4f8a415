// Loading the Xlib calls of x11_calls.hpp.
#include "hosts/window/x11_calls.hpp"

#include <SDL.h>

#include <type_traits>

namespace kalvendo::hosts {

Xlib xlib;

bool Xlib::Load() {
  if (Flush != nullptr) return true;
  void* library = SDL_LoadObject("libX11.so.6");
  if (library == nullptr) return false;
  const auto take = [library](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
        SDL_LoadFunction(library, name));
    return function != nullptr;
  };
  // Flush last: it says whether everything was found.
  if (take(SetErrorHandler, "XSetErrorHandler") && take(SetIOErrorHandler, "XSetIOErrorHandler") &&
      take(InternAtom, "XInternAtom") && take(GetWindowProperty, "XGetWindowProperty") &&
      take(Free, "XFree") && take(MoveResizeWindow, "XMoveResizeWindow") &&
      take(RaiseWindow, "XRaiseWindow") && take(GetGeometry, "XGetGeometry") &&
      take(CreateSimpleWindow, "XCreateSimpleWindow") && take(DestroyWindow, "XDestroyWindow") &&
      take(SelectInput, "XSelectInput") && take(ConvertSelection, "XConvertSelection") &&
      take(SetSelectionOwner, "XSetSelectionOwner") &&
      take(GetSelectionOwner, "XGetSelectionOwner") && take(ChangeProperty, "XChangeProperty") &&
      take(DeleteProperty, "XDeleteProperty") && take(SendEvent, "XSendEvent") &&
      take(Flush, "XFlush")) {
    return true;
  }
  Flush = nullptr;
  return false;
}

}  // namespace kalvendo::hosts
