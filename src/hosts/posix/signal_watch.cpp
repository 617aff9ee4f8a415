// Signals through a pipe and a thread of the watch's own.
#include "hosts/posix/signal_watch.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iterator>

#include "hosts/posix/wake_pipe.hpp"

namespace kalvendo::hosts {

namespace {

constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous_actions[std::size(kWatchedSignals)];
bool taken_over[std::size(kWatchedSignals)] = {};
// The handler's bytes (signal numbers, 0 to stop) for the watch's thread.
WakePipe watch_pipe;
// The first signal caught and not yet acknowledged by the program.
volatile sig_atomic_t caught_signal = 0;
// Any signal caught since the watch started.
volatile sig_atomic_t signal_seen = 0;

void OnSignal(int signo) {
  if (caught_signal == 0) caught_signal = signo;
  signal_seen = 1;
  watch_pipe.Wake(static_cast<uint8_t>(signo));
}

}  // namespace

void SignalWatch::Start(std::function<void(int)> on_signal,
                        std::function<void()> before_forced_exit) {
  if (thread_.joinable() || !watch_pipe.Open()) return;
  caught_signal = 0;
  signal_seen = 0;
  thread_ = std::thread([read_fd = watch_pipe.ReadFd(), on_signal = std::move(on_signal),
                         before_forced_exit = std::move(before_forced_exit)] {
    sigset_t mask;
    sigemptyset(&mask);
    for (const int signo : kWatchedSignals) sigaddset(&mask, signo);
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
    // A caught signal always ends the program; from the first one on, the
    // program has kSignalGraceMs to be gone, whatever it is stuck in, even
    // after the watch was stopped.
    int pending = 0;
    bool stopped = false;
    auto deadline = std::chrono::steady_clock::now();
    for (;;) {
      int timeout_ms = -1;
      if (pending != 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        timeout_ms = static_cast<int>(std::max<int64_t>(0, left.count()));
      }
      pollfd in{read_fd, stopped ? static_cast<short>(0) : static_cast<short>(POLLIN), 0};
      const int ready = poll(&in, 1, timeout_ms);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        if (before_forced_exit) before_forced_exit();
        signal(pending, SIG_DFL);
        kill(getpid(), pending);
        return;
      }
      uint8_t byte = 0;
      if (watch_pipe.Take(&byte, 1) == 0) continue;
      if (byte == 0) {
        if (pending == 0) return;
        stopped = true;
        continue;
      }
      if (pending == 0) {
        pending = byte;
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSignalGraceMs);
      }
      if (!stopped) on_signal(byte);
    }
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kWatchedSignals); ++i) {
    struct sigaction inherited {};
    sigaction(kWatchedSignals[i], nullptr, &inherited);
    taken_over[i] = inherited.sa_handler == SIG_DFL && (inherited.sa_flags & SA_SIGINFO) == 0;
    if (taken_over[i]) sigaction(kWatchedSignals[i], &action, &previous_actions[i]);
  }
}

void SignalWatch::Acknowledge() { caught_signal = 0; }

void SignalWatch::Stop() {
  if (!thread_.joinable()) return;
  // From here no signal reaches our handler, so signal_seen is final.
  for (size_t i = 0; i < std::size(kWatchedSignals); ++i) {
    if (taken_over[i]) sigaction(kWatchedSignals[i], &previous_actions[i], nullptr);
    taken_over[i] = false;
  }
  watch_pipe.Wake(0);
  if (signal_seen != 0) {
    // The program is on its way out; the thread stays as its deadline.
    thread_.detach();
  } else {
    thread_.join();
  }
  // The program never saw this signal: let it act as it would have without us.
  if (caught_signal != 0) {
    const int signo = caught_signal;
    caught_signal = 0;
    std::raise(signo);
  }
}

}  // namespace kalvendo::hosts
