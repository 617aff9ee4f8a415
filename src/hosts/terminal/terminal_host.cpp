// The terminal back end. Everything waits in one poll() on standard input
// and a wake-up pipe that the signal watch and the job-control and resize
// handlers write to, so an idle program sleeps.
#include "hosts/terminal/terminal_host.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <vector>

#include "hosts/common/changed_rows.hpp"
#include "hosts/posix/fatal_signals.hpp"
#include "hosts/posix/wake_pipe.hpp"
#include "hosts/terminal/kitty_image.hpp"
#include "hosts/terminal/terminal_ask.hpp"
#include "hosts/terminal/terminal_modes.hpp"

namespace kalvendo::hosts {

namespace {

// Bracketed paste on, mouse reporting off (an earlier program may have
// left it on: clicks would come as bytes), cursor hidden, no line wrap (a
// last column written does not scroll), cleared to black; the alternate
// screen first where there is one. And back.
constexpr char kEnterScreen[] =
    "\x1b[?2004h\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l"
    "\x1b[?25l\x1b[?7l\x1b[0;40m\x1b[2J\x1b[0m";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?2004l";
constexpr char kAlternateScreenOn[] = "\x1b[?1049h";
constexpr char kAlternateScreenOff[] = "\x1b[?1049l";
// Without an alternate screen the program's screen is cleared instead.
constexpr char kClearScreen[] = "\x1b[H\x1b[2J";
// Asked again with a frame, at most once a second (each answer is a
// wake-up): the terminal has read all before it when its answer comes. A
// terminal that answered within kQuickAnswerMs keeps up with room to
// spare, and is asked only every kAskQuickEveryMs while the frames since
// stay under kQuickBytes (the blink's fit many times). A terminal that
// stops answering is waited for no longer than kAnswerGiveUpMs, and a last
// answer at the end no longer than kLastAnswerWaitMs.
constexpr int kAskEveryMs = 1000;
constexpr int kQuickAnswerMs = 100;
constexpr int kAskQuickEveryMs = 5000;
constexpr size_t kQuickBytes = 2048;
constexpr int kAnswerGiveUpMs = 3000;
constexpr int kLastAnswerWaitMs = 500;
// While an answer is on its way, a lone Esc may be its first byte, cut off
// from the rest by the link: held this long for it instead of kEscapeWaitMs
// (an Esc key pressed meanwhile is read as soon as the answer comes).
constexpr int kEscapeWaitForAnswerMs = 500;
// How often a frame kept back for a full output queue is tried again.
constexpr int kQueueRetryMs = 100;
// Wake-ups other than a caught signal's number.
constexpr uint8_t kResized = 0xFF;
constexpr uint8_t kSuspend = 0xFE;
constexpr uint8_t kContinued = 0xFD;
// Ctrl+Z suspends, as the terminal's own would: the program's line input
// and questions ignore it.
constexpr uint8_t kCtrlZ = 26;

WakePipe wake;
// SIGCONTs seen; the host redraws once for each it has not handled.
volatile sig_atomic_t continues = 0;
constexpr int kJobSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};
struct sigaction previous_job_actions[std::size(kJobSignals)];
std::terminate_handler previous_terminate = nullptr;

void OnJobSignal(int signo) {
  if (signo == SIGWINCH) {
    wake.Wake(kResized);
  } else if (signo == SIGTSTP) {
    wake.Wake(kSuspend);
  } else {
    continues = continues + 1;
    wake.Wake(kContinued);
  }
}

[[noreturn]] void OnTerminate() {
  GiveBackTerminal();
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

// Linux numbers the programs' ends of pseudo-terminals with majors 136 to 143.
bool IsPseudoTerminal(int fd) {
  struct stat about {};
  if (fstat(fd, &about) != 0 || !S_ISCHR(about.st_mode)) return false;
  return major(about.st_rdev) >= 136 && major(about.st_rdev) <= 143;
}

// Standard output is not the terminal the person types at: the program's
// questions go wherever it leads, so say why on standard error, once.
void TellWhyNoScreen() {
  static bool told = false;
  if (told) return;
  told = true;
  constexpr char kWhy[] =
      "kalvendo: standard output is not a terminal, so the screen cannot be shown; "
      "the questions go to standard output (Ctrl+D ends)\n";
  ssize_t ignored = write(STDERR_FILENO, kWhy, sizeof kWhy - 1);
  // Standard error leads elsewhere too: the terminal itself, for the person.
  if (isatty(STDERR_FILENO) == 0) {
    const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) ignored = write(tty, kWhy, sizeof kWhy - 1);
    if (tty >= 0) close(tty);
  }
  (void)ignored;
}

}  // namespace

TerminalHost::~TerminalHost() { CloseDisplay(); }

bool TerminalHost::OpenDisplay(int width, int height, std::string& why) {
  if (open_) {
    if (width == last_.surface.Width() && height == last_.surface.Height()) return true;
    CloseDisplay();
  }
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    if (isatty(STDIN_FILENO) != 0) TellWhyNoScreen();
    why = "standard input and output are not both a terminal";
    return false;
  }
  const TerminalAbilities abilities = AskTerminfo();
  if (!abilities.addressable) {
    const char* term = std::getenv("TERM");
    why = std::string("the terminal (TERM=") + (term != nullptr ? term : "") +
          ") cannot place its cursor, so it cannot show the screen";
    return false;
  }
  if (!wake.Open()) {
    why = std::string("cannot take over the terminal: ") + std::strerror(errno);
    return false;
  }
  enter_ =
      abilities.alternate_screen ? kAlternateScreenOn + std::string(kEnterScreen) : kEnterScreen;
  const std::string leave = abilities.alternate_screen
                                ? kLeaveScreen + std::string(kAlternateScreenOff)
                                : kLeaveScreen + std::string(kClearScreen);
  if (!TakeTerminal(enter_, leave, why)) return false;
  previous_terminate = std::set_terminate(OnTerminate);

  struct sigaction action {};
  action.sa_handler = OnJobSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kJobSignals); ++i) {
    sigaction(kJobSignals[i], nullptr, &previous_job_actions[i]);
    // Stopping only where the shell left it to us (not under one that
    // ignores SIGTSTP: nothing would continue us).
    if (kJobSignals[i] == SIGTSTP && previous_job_actions[i].sa_handler != SIG_DFL) continue;
    sigaction(kJobSignals[i], &action, nullptr);
  }
  job_control_ = previous_job_actions[1].sa_handler == SIG_DFL;
  continues_handled_ = continues;
  signals_.Start([](int signo) { wake.Wake(static_cast<uint8_t>(signo)); }, GiveBackTerminal);
  CatchFatalSignals(GiveBackTerminal);

  open_ = true;
  lost_ = false;
  away_ = false;
  presented_ = false;
  pending_.Clear();
  decoder_ = TerminalKeyDecoder();
  unwritten_ = {{0, height - 1}, {0, width - 1}};
  answers_ = false;
  answers_seen_ = 0;
  late_answer_until_ms_ = 0;
  asked_ms_ = -1;
  answered_ms_ = 0;
  answered_quickly_ = false;
  written_since_asked_ = 0;
  kept_back_ = false;
  pseudo_terminal_ = IsPseudoTerminal(STDOUT_FILENO);
  last_.surface = pc::Surface(width, height);
  std::string typed_ahead;
  const char* term = std::getenv("TERM");
  charset_ = TerminalCharset::FromLocale();
  // Only blocks where the font or the character set has no more.
  const bool console_font =
      (term != nullptr && std::strncmp(term, "linux", 5) == 0) || charset_ != nullptr;
  const TerminalAnswer answer = AskTerminal(typed_ahead);
  answers_ = answer.answered;
  // Not answered in time: the answer may still come, late.
  late_answer_until_ms_ = answers_ ? 0 : NowMs() + kAnswerGiveUpMs;
  picture_ = std::make_unique<TerminalPicture>(answer.graphics, console_font);
  TakeKeys(charset_ ? charset_->ToUtf8(typed_ahead) : typed_ahead);
  TookAnswers();
  escape_deadline_ms_ = NowMs() + EscapeWaitMs();
  TakeSize();
  return true;
}

void TerminalHost::CloseDisplay() {
  if (!open_) return;
  open_ = false;
  if (picture_->Graphics() == TerminalGraphics::kKitty) Write(KittyDeleteAll());
  AwaitAnswer();
  // Before the signals are given back: Stop may raise one that came late.
  GiveBackTerminal();
  ReleaseFatalSignals();
  for (size_t i = 0; i < std::size(kJobSignals); ++i) {
    sigaction(kJobSignals[i], &previous_job_actions[i], nullptr);
  }
  signals_.Stop();
  std::set_terminate(previous_terminate);
  picture_.reset();
  pending_.Clear();
}

void TerminalHost::Suspend() {
  if (!job_control_) return;
  if (picture_->Graphics() == TerminalGraphics::kKitty) Write(KittyDeleteAll());
  AwaitAnswer();
  GiveBackTerminal();
  away_ = true;
  struct sigaction ours {};
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop, &ours);
  // The whole process group stops, as the terminal's own Ctrl+Z would stop
  // it: a wrapper script the program runs under stops too, so the shell
  // sees its job stop. Stops here until continued (in a process group no
  // shell watches, the system does not stop it, and the program goes on at
  // once).
  kill(0, SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  Retake();
}

void TerminalHost::Retake() {
  continues_handled_ = continues;
  // In the background it runs on without the terminal until fg continues it
  // again (or a signal ends it).
  away_ = !RetakeTerminal(enter_);
  if (!away_) Redraw();
}

void TerminalHost::Redraw() {
  TakeSize();
  if (presented_) WriteFrame();
}


bool TerminalHost::Behind() {
  if (asked_ms_ >= 0 && NowMs() - asked_ms_ < kAnswerGiveUpMs) return true;
  asked_ms_ = -1;
  if (pseudo_terminal_) return false;
  // A serial line says what it still holds (a pseudo-terminal always says 0).
  int queued = 0;
  return ioctl(STDOUT_FILENO, TIOCOUTQ, &queued) == 0 && queued > 0;
}

void TerminalHost::WriteFrame() {
  kept_back_ = false;
  std::string& bytes = picture_->Update(last_.View(), unwritten_.rows, unwritten_.columns);
  unwritten_ = {};
  Send(bytes);
}

void TerminalHost::Send(std::string& bytes) {
  if (bytes.empty()) return;
  written_since_asked_ += bytes.size();
  const bool quick = answered_quickly_ && written_since_asked_ < kQuickBytes;
  if (answers_ && asked_ms_ < 0 &&
      NowMs() - answered_ms_ >= (quick ? kAskQuickEveryMs : kAskEveryMs)) {
    bytes += kAskAttributes;
    asked_ms_ = NowMs();
    written_since_asked_ = 0;
  }
  Write(bytes);
}

void TerminalHost::TookAnswers() {
  if (decoder_.Answers() == answers_seen_) return;
  answers_seen_ = decoder_.Answers();
  answered_ms_ = NowMs();
  answered_quickly_ = asked_ms_ >= 0 && answered_ms_ - asked_ms_ <= kQuickAnswerMs;
  asked_ms_ = -1;
  // A late answer at start: the terminal answers after all.
  if (late_answer_until_ms_ > 0) answers_ = true;
  late_answer_until_ms_ = 0;
}

int TerminalHost::EscapeWaitMs() {
  const int64_t now = NowMs();
  const bool awaited =
      (asked_ms_ >= 0 && now - asked_ms_ < kAnswerGiveUpMs) || now < late_answer_until_ms_;
  return awaited ? kEscapeWaitForAnswerMs : kEscapeWaitMs;
}

void TerminalHost::AwaitAnswer() {
  const int64_t give_up = NowMs() + kLastAnswerWaitMs;
  while (asked_ms_ >= 0 && !lost_ && !away_) {
    const int64_t left = give_up - NowMs();
    if (left <= 0 || !ReadyWithin(STDIN_FILENO, static_cast<int>(left))) break;
    char chunk[256];
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) break;
    // Keys typed meanwhile go with the terminal.
    std::vector<pc::HostEvent> dropped;
    decoder_.Feed(std::string_view(chunk, static_cast<size_t>(n)), dropped);
    TookAnswers();
  }
  asked_ms_ = -1;
}

void TerminalHost::TakeKeys(std::string_view bytes) {
  std::vector<pc::HostEvent> keys;
  decoder_.Feed(bytes, keys);
  for (const pc::HostEvent& key : keys) {
    if (key.kind == pc::EventKind::kKey && !key.extended && key.code == kCtrlZ) {
      Suspend();
    } else {
      pending_.Push(key);
    }
  }
  for (const HostAction action : decoder_.TakeActions()) {
    if (action == HostAction::kRedraw) Redraw();
  }
}

void TerminalHost::TakeSize() {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    size.ws_col = 80;
    size.ws_row = 24;
  }
  const int cell_width = size.ws_xpixel / size.ws_col;
  const int cell_height = size.ws_ypixel / size.ws_row;
  picture_->Resize(size.ws_col, size.ws_row, cell_width, cell_height);
}

void TerminalHost::Write(const std::string& bytes) {
  if (bytes.empty() || lost_ || away_) return;
  // (Not through a conditional expression: that would copy the bytes.)
  const bool written = charset_ ? PosixTerminalWrite(charset_->FromUtf8(bytes))
                                : PosixTerminalWrite(bytes);
  if (!written) lost_ = true;
}

void TerminalHost::Present(const pc::Frame& frame) {
  const pc::Surface& shown = last_.surface;
  if (!open_ || frame.surface.Width() != shown.Width() ||
      frame.surface.Height() != shown.Height()) {
    return;
  }
  // The blinking prompt: all written before, and the picture knows what its
  // new colour changes without comparing.
  if (frame.recoloured.text >= 0 && presented_ && !kept_back_ &&
      unwritten_.rows.last < unwritten_.rows.first && !Behind()) {
    if (std::string* bytes = picture_->Recoloured(frame)) {
      last_.KeepRecoloured(frame);
      Send(*bytes);
      return;
    }
  }
  // The picture's area changed since the last frame written (the surface
  // marks it since the last present).
  if (frame.surface.Dirty()) {
    const TargetArea dirty = DirtyArea(frame.surface);
    unwritten_ = {Joined(unwritten_.rows, dirty.rows), Joined(unwritten_.columns, dirty.columns)};
  }
  // Kept whole once; then the rows changed are enough.
  if (presented_) {
    last_.KeepChanged(frame);
  } else {
    last_.Keep(frame);
  }
  presented_ = true;
  if (Behind()) {
    kept_back_ = true;
    return;
  }
  WriteFrame();
}

void TerminalHost::ReadKeys() {
  char chunk[4096];
  const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    lost_ = true;  // end of input, or the terminal is gone (EIO)
    return;
  }
  const std::string_view bytes(chunk, static_cast<size_t>(n));
  TakeKeys(charset_ ? charset_->ToUtf8(bytes) : std::string(bytes));
  TookAnswers();
  if (decoder_.Pending()) escape_deadline_ms_ = NowMs() + EscapeWaitMs();
}

void TerminalHost::HandleWake() {
  uint8_t bytes[64];
  size_t n;
  while ((n = wake.Take(bytes, sizeof bytes)) > 0) {
    for (size_t i = 0; i < n; ++i) {
      if (bytes[i] == kResized) {
        Redraw();
      } else if (bytes[i] == kSuspend) {
        Suspend();
      } else if (bytes[i] == kContinued) {
        // Stopped and continued by someone else (kill -STOP, a debugger):
        // the terminal may have been used meanwhile.
        if (continues != continues_handled_) Retake();
      } else {
        pending_.Push({pc::EventKind::kQuit, 0, false, 128 + bytes[i]});
      }
    }
  }
}

bool TerminalHost::WaitEvent(int64_t deadline_ms, pc::HostEvent& event) {
  if (!open_) {
    // Nothing to wait for without the terminal taken: the run is over.
    event = {pc::EventKind::kQuit, 0, false, 0};
    return true;
  }
  for (;;) {
    if (lost_ && pending_.Empty()) pending_.Push({pc::EventKind::kQuit, 0, false, 128 + SIGHUP});
    if (TakePending(event)) return true;
    if (kept_back_ && !Behind()) WriteFrame();
    const int64_t now = NowMs();
    if (decoder_.Pending() && now >= escape_deadline_ms_) {
      std::vector<pc::HostEvent> keys;
      decoder_.Flush(keys);
      pending_.Push(keys);
      continue;
    }
    if (deadline_ms != pc::kForever && now >= deadline_ms) return false;
    int64_t wait_ms = deadline_ms == pc::kForever ? -1 : deadline_ms - now;
    const auto wake_by = [&](int64_t at_ms) {
      wait_ms = wait_ms < 0 ? at_ms - now : std::min(wait_ms, at_ms - now);
    };
    if (decoder_.Pending()) wake_by(escape_deadline_ms_);
    if (kept_back_) wake_by(asked_ms_ >= 0 ? asked_ms_ + kAnswerGiveUpMs : now + kQueueRetryMs);
    // Keys typed while the terminal is another's are theirs.
    pollfd fds[2] = {{away_ ? -1 : STDIN_FILENO, POLLIN, 0}, {wake.ReadFd(), POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(std::clamp<int64_t>(wait_ms, -1, INT_MAX)));
    if (ready < 0 && errno != EINTR) {
      lost_ = true;
      continue;
    }
    if (ready <= 0) continue;
    if (fds[1].revents != 0) HandleWake();
    if (fds[0].revents != 0) ReadKeys();
  }
}

}  // namespace kalvendo::hosts
