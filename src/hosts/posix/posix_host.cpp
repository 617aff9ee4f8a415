// The clocks, the date and the seed of a POSIX process.
#include "hosts/posix/posix_host.hpp"

#include <chrono>
#include <csignal>
#include <ctime>

#include "hosts/posix/text_terminal.hpp"

namespace kalvendo::hosts {

// Elapsed time counts from an epoch taken here on the steady clock, so setting the wall clock
// cannot move it; ignoring SIGPIPE is process-wide and outlasts the host.
PosixHost::PosixHost() : epoch_(std::chrono::steady_clock::now()) { std::signal(SIGPIPE, SIG_IGN); }

int64_t PosixHost::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               epoch_)
      .count();
}

pc::HostDate PosixToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0: 124 and 0 become 2024 and 1.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

pc::HostDate PosixHost::Today() { return PosixToday(); }

uint32_t PosixHost::RandomSeed() {
  const auto ns =
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count() ^
                            std::chrono::steady_clock::now().time_since_epoch().count());
  // Folds the high half into the low, so bits the cast drops still count: 0x500000003 gives 6.
  return static_cast<uint32_t>(ns ^ (ns >> 32));
}

bool PosixHost::TerminalWrite(const std::string& utf8) { return PosixTerminalWrite(utf8); }

bool PosixHost::TerminalReadLine(std::string& utf8_line) {
  return PosixTerminalReadLine(utf8_line);
}

}  // namespace kalvendo::hosts
