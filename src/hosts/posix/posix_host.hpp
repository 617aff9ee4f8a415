// The base of the hosts that run as an ordinary POSIX process (the window
// and the terminal): the clocks, the date, the seed and text mode's terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "hosts/common/event_queue.hpp"
#include "hosts/posix/signal_watch.hpp"
#include "hosts/posix/text_terminal.hpp"
#include "pc/host.hpp"

namespace kalvendo::hosts {

// The local calendar date.
pc::HostDate PosixToday();

// What every host that runs as an ordinary POSIX process shares: the clocks,
// today's local date, a seed from the wall clock, and standard input and
// output as text mode's terminal.
class PosixHost : public pc::Host {
 public:
  // Ignores SIGPIPE, so writing to a closed pipe is an error return.
  PosixHost();
  // Monotonic milliseconds since the host was made.
  int64_t NowMs() override;
  // PosixToday.
  pc::HostDate Today() override;
  // Different on every run: taken from the wall clock.
  uint32_t RandomSeed() override;
  // PosixTerminalWrite and PosixTerminalReadLine.
  bool TerminalWrite(const std::string& utf8) override;
  bool TerminalReadLine(std::string& utf8_line) override;

 protected:
  // The next pending event; a quit taken this way is the program's answer
  // to a caught signal, so the watch need not raise it again.
  bool TakePending(pc::HostEvent& event) {
    if (!pending_.Pop(event)) return false;
    if (event.kind == pc::EventKind::kQuit) signals_.Acknowledge();
    return true;
  }

  EventQueue pending_;
  SignalWatch signals_;

 private:
  const std::chrono::steady_clock::time_point epoch_;
};

}  // namespace kalvendo::hosts
