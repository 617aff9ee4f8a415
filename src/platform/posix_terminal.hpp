// Standard input and output as text mode's terminal, and the signal
// plumbing, for the back ends that run as an ordinary POSIX process (the
// window and the terminal hosts).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/host.hpp"

namespace kalvendo::platform {

// All bytes to standard output; false when that fails (a closed pipe too).
bool PosixTerminalWrite(const std::string& utf8);

// One line from standard input, without "\n" or "\r\n"; false at end of
// input or on error. At most kMaxTerminalLine bytes of a line are kept, the
// rest of it is read and dropped, so an endless line costs no memory.
constexpr size_t kMaxTerminalLine = 4096;
bool PosixTerminalReadLine(std::string& utf8_line);

// SIGINT, SIGTERM and SIGHUP while a display is open. Only signals whose
// inherited action is the default are taken over (under nohup, or a parent
// that ignores SIGINT, they stay ignored). A caught signal is handed to
// on_signal on a thread of the watch's own, since a signal handler may do
// next to nothing. A caught signal always ends the program: if the process
// is still there kSignalGraceMs after it (its event loop or its shut-down
// stuck, e.g. in a frozen window system), the signal's default action is
// restored and the signal raised again, so it ends the process as it would
// have without us.
constexpr int kSignalGraceMs = 2000;

class SignalWatch {
 public:
  SignalWatch() = default;
  ~SignalWatch() { Stop(); }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // on_signal(signo) runs on the watch's thread. before_forced_exit, if
  // given, runs there too just before a signal is raised again after the
  // grace time (a terminal host restores the terminal in it).
  void Start(std::function<void(int)> on_signal, std::function<void()> before_forced_exit = {});
  // Gives the signals back their previous actions; a signal that came but
  // was never acknowledged is raised again then. Harmless when not started.
  void Stop();
  // The program has taken the caught signal as its quit (so Stop need not
  // raise it again).
  void Acknowledge();
  bool Running() const { return thread_.joinable(); }

 private:
  std::thread thread_;
  int pipe_[2] = {-1, -1};
};

// What every host that runs as an ordinary POSIX process shares: the clocks,
// today's local date, a seed from the wall clock, and standard input and
// output as text mode's terminal.
class PosixHost : public Host {
 public:
  // Ignores SIGPIPE, so writing to a closed pipe is an error return.
  PosixHost();
  // Monotonic milliseconds since the host was made.
  int64_t NowMs() override;
  // The local calendar date.
  HostDate Today() override;
  // Different on every run: taken from the wall clock.
  uint32_t RandomSeed() override;
  // PosixTerminalWrite and PosixTerminalReadLine.
  bool TerminalWrite(const std::string& utf8) override;
  bool TerminalReadLine(std::string& utf8_line) override;

 private:
  const std::chrono::steady_clock::time_point epoch_;
};

}  // namespace kalvendo::platform
