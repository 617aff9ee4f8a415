// The one host the platform layers talk to.
#include "pc/host.hpp"

#include <cstdlib>

namespace kalvendo::pc {

namespace {
Host* current_host = nullptr;
}

void SetHost(Host* host) { current_host = host; }

Host& CurrentHost() {
  // Every entry point sets a host first; running without one is a bug.
  if (current_host == nullptr) std::abort();
  return *current_host;
}

}  // namespace kalvendo::pc
