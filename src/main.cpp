// The entry: runs the program in an SDL window.
#include "kalvendo.hpp"
#include "platform/sdl_host.hpp"

int main() {
  kalvendo::platform::SdlHost host;
  return kalvendo::Run(host);
}
