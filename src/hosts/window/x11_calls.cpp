// Loading the Xlib calls of x11_calls.hpp.
#include "hosts/window/x11_calls.hpp"

#include <SDL.h>

#include <type_traits>

namespace kalvendo::hosts {

// Looks up Xlib's functions by name at run time and keeps their pointers in one shared table,
// whose members stay null until Load finds them.
Xlib xlib;

bool Xlib::Load() {
  if (loaded_) return true;
  void* library = SDL_LoadObject("libX11.so.6");
  if (library == nullptr) return false;
  const auto take = [library](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
        SDL_LoadFunction(library, name));
    return function != nullptr;
  };
  bool found = true;
// After the first missing name, && skips the remaining lookups, so those members keep their
// earlier value.
#define KALVENDO_XLIB_TAKE(name) found = found && take(name, "X" #name);
  KALVENDO_XLIB_CALLS(KALVENDO_XLIB_TAKE)
#undef KALVENDO_XLIB_TAKE
  loaded_ = found;
  return found;
}

}  // namespace kalvendo::hosts
