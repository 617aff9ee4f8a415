// The signals that end the program, caught while a display is open and
// handed to the host as its quit.
#pragma once

#include <functional>
#include <thread>

namespace kalvendo::hosts {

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

 private:
  std::thread thread_;
};

}  // namespace kalvendo::hosts
