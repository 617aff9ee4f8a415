// Local date and run seed from the system clocks.
#include "platform/posix_clock.hpp"

#include <time.h>

#include <chrono>
#include <ctime>

namespace kalvendo::platform {

HostDate PosixToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

uint32_t PosixRandomSeed() {
  const auto ns =
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count() ^
                            std::chrono::steady_clock::now().time_since_epoch().count());
  // Folds the upper half into the lower, as the cast alone would drop the top 32 bits.
  return static_cast<uint32_t>(ns ^ (ns >> 32));
}

}  // namespace kalvendo::platform
