// Fatal signals: undo, then the signal's own default action.
#include "hosts/posix/fatal_signals.hpp"

#include <signal.h>

#include <atomic>
#include <iterator>

namespace kalvendo::hosts {

namespace {

// SIGPIPE is not here: the POSIX hosts ignore it (a write fails instead).
constexpr int kFatalSignals[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,   SIGUSR1,
                                 SIGUSR2, SIGALRM, SIGSYS,  SIGXCPU, SIGXFSZ, SIGVTALRM};
bool caught[std::size(kFatalSignals)] = {};
std::atomic<void (*)()> undo_hook{nullptr};

void OnFatalSignal(int signo) {
  if (void (*undo)() = undo_hook.load()) undo();
  // Blocked while this handler runs: the default action comes as it returns
  // (a fault, the instruction run again, comes back with it too).
  signal(signo, SIG_DFL);
  raise(signo);
}

}  // namespace

void CatchFatalSignals(void (*undo)()) {
  undo_hook = undo;
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    if (caught[i]) continue;
    struct sigaction inherited {};
    sigaction(kFatalSignals[i], nullptr, &inherited);
    // A handler of someone else's (a sanitizer, a debugger's) or an ignored
    // signal stays as it is.
    if (inherited.sa_handler != SIG_DFL || (inherited.sa_flags & SA_SIGINFO) != 0) continue;
    caught[i] = sigaction(kFatalSignals[i], &action, nullptr) == 0;
  }
}

void ReleaseFatalSignals() {
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    if (caught[i]) signal(kFatalSignals[i], SIG_DFL);
    caught[i] = false;
  }
  undo_hook = nullptr;
}

}  // namespace kalvendo::hosts
