// The page's entry: runs the program once on the page's host and gives its
// exit status; the page calls it again to start again.
#include <emscripten.h>

#include "app/kalvendo.hpp"
#include "hosts/web/web_host.hpp"

extern "C" EMSCRIPTEN_KEEPALIVE int kalvendo_run() {
  static kalvendo::platform::WebHost host;
  return kalvendo::Run(host);
}
