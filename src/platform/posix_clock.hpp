// The system's clocks as the hosts that run as ordinary POSIX processes
// report them.
#pragma once

#include <cstdint>

#include "platform/host.hpp"

namespace kalvendo::platform {

// The local calendar date.
HostDate PosixToday();
// Different on every run: taken from the wall clock.
uint32_t PosixRandomSeed();

}  // namespace kalvendo::platform
