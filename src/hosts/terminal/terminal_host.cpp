// The terminal back end. Everything waits in one poll() on standard input
// and a wake-up pipe that the signal watch and the SIGWINCH handler write
// to, so an idle program sleeps. The terminal's modes are saved once and
// put back by one routine that is safe to run from any thread.
#include "hosts/terminal/terminal_host.hpp"

#include <chafa.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>


extern char** environ;

namespace kalvendo::platform {

namespace {

// Alternate screen, cursor hidden, no line wrap (a last column written does
// not scroll), and back.
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[0;40m\x1b[2J\x1b[0m";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
// Kitty graphics: is the protocol there (a one-pixel query image)? Then the
// primary device attributes, which every terminal answers, sixel ones with 4.
constexpr char kAskTerminal[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
constexpr int kAnswerWaitMs = 1000;
constexpr unsigned char kResized = 0xFF;

// Shared with the signal watch's thread, the SIGWINCH handler and the
// terminate handler.
struct termios saved_modes;
std::atomic<bool> terminal_taken{false};
volatile sig_atomic_t wake_write_fd = -1;
struct sigaction previous_winch;
std::terminate_handler previous_terminate = nullptr;

// Gives the terminal back; only async-signal-safe calls, and only once.
void RestoreTerminal() {
  if (!terminal_taken.exchange(false)) return;
  ssize_t ignored = write(STDOUT_FILENO, kLeaveScreen, sizeof kLeaveScreen - 1);
  (void)ignored;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}

void OnResize(int) {
  const int saved_errno = errno;
  const int fd = wake_write_fd;
  if (fd >= 0 && write(fd, &kResized, 1) < 0) {
    // A full pipe holds a wake-up already.
  }
  errno = saved_errno;
}

[[noreturn]] void OnTerminate() {
  RestoreTerminal();
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

int pipe_fds[2] = {-1, -1};

bool ReadyWithin(int fd, int timeout_ms) {
  pollfd in{fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&in, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

// The graphics a terminal in chafa's database shows, from the environment
// alone (for a terminal that did not answer).
TerminalGraphics GraphicsFromEnvironment() {
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), environ);
  TerminalGraphics graphics = TerminalGraphics::kSymbols;
  if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
    graphics = TerminalGraphics::kKitty;
  } else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
    graphics = TerminalGraphics::kSixel;
  }
  chafa_term_info_unref(info);
  return graphics;
}

}  // namespace

TerminalHost::~TerminalHost() { CloseDisplay(); }

bool TerminalHost::OpenDisplay(int width, int height, std::string& why) {
  if (open_) {
    if (width == last_.surface.Width() && height == last_.surface.Height()) return true;
    CloseDisplay();
  }
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    why = "standard input and output are not both a terminal";
    return false;
  }
  if (tcgetattr(STDIN_FILENO, &saved_modes) != 0 || pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    why = std::string("cannot take over the terminal: ") + std::strerror(errno);
    return false;
  }
  struct termios raw = saved_modes;
  // Keys as bytes, one at a time, unechoed; Ctrl+C is a key, not SIGINT.
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  terminal_taken = true;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  previous_terminate = std::set_terminate(OnTerminate);

  wake_write_fd = pipe_fds[1];
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &previous_winch);
  signals_.Start(
      [](int signo) {
        // Through wake_write_fd, which CloseDisplay clears before it closes the pipe.
        const auto byte = static_cast<unsigned char>(signo);
        const int fd = wake_write_fd;
        if (fd >= 0 && write(fd, &byte, 1) < 0) {
          // A full pipe holds a wake-up already.
        }
      },
      RestoreTerminal);

  open_ = true;
  lost_ = false;
  presented_ = false;
  pending_.Clear();
  decoder_ = TerminalKeyDecoder();
  last_.surface = Surface(width, height);
  Write(kEnterScreen);
  std::string typed_ahead;
  const char* term = std::getenv("TERM");
  const bool console_font = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  picture_ = std::make_unique<TerminalPicture>(AskTerminal(typed_ahead), console_font);
  std::vector<HostEvent> keys;
  decoder_.Feed(typed_ahead, keys);
  pending_.Push(keys);
  escape_deadline_ms_ = NowMs() + kEscapeWaitMs;
  TakeSize();
  return true;
}

void TerminalHost::CloseDisplay() {
  if (!open_) return;
  open_ = false;
  if (picture_->Graphics() == TerminalGraphics::kKitty) Write("\x1b_Ga=d,q=2\x1b\\");
  // Before the signals are given back: Stop may raise one that came late.
  RestoreTerminal();
  sigaction(SIGWINCH, &previous_winch, nullptr);
  wake_write_fd = -1;
  signals_.Stop();
  std::set_terminate(previous_terminate);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  pipe_fds[0] = pipe_fds[1] = -1;
  picture_.reset();
  pending_.Clear();
}

TerminalGraphics TerminalHost::AskTerminal(std::string& typed_ahead) {
  Write(kAskTerminal);
  // Read until the attributes' answer ("ESC [ ? ... c"); keys typed
  // meanwhile are kept for the program.
  std::string answer;
  const int64_t give_up = NowMs() + kAnswerWaitMs;
  size_t attributes = std::string::npos, attributes_end = std::string::npos;
  while (attributes_end == std::string::npos) {
    const int64_t left = give_up - NowMs();
    if (left <= 0 || !ReadyWithin(STDIN_FILENO, static_cast<int>(left))) break;
    char chunk[256];
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) break;
    answer.append(chunk, static_cast<size_t>(n));
    attributes = answer.find("\x1b[?");
    if (attributes != std::string::npos) attributes_end = answer.find('c', attributes);
    if (answer.size() > 4096) break;
  }
  if (attributes_end == std::string::npos) {
    typed_ahead = answer;
    return GraphicsFromEnvironment();
  }
  const std::string params = answer.substr(attributes + 3, attributes_end - attributes - 3);
  typed_ahead = answer.substr(0, attributes) + answer.substr(attributes_end + 1);
  const size_t kitty = typed_ahead.find("\x1b_G");
  bool kitty_ok = false;
  if (kitty != std::string::npos) {
    const size_t end = typed_ahead.find("\x1b\\", kitty);
    const std::string reply = typed_ahead.substr(kitty, end == std::string::npos ? std::string::npos : end + 2 - kitty);
    kitty_ok = reply.find(";OK") != std::string::npos;
    typed_ahead.erase(kitty, reply.size());
  }
  if (kitty_ok) return TerminalGraphics::kKitty;
  // Attribute 4 is sixel graphics.
  const std::string list = ";" + params + ";";
  return list.find(";4;") != std::string::npos ? TerminalGraphics::kSixel : TerminalGraphics::kSymbols;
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
  if (!bytes.empty() && !lost_ && !PosixTerminalWrite(bytes)) lost_ = true;
}

void TerminalHost::Present(const Frame& frame) {
  const Surface& shown = last_.surface;
  if (!open_ || frame.surface.Width() != shown.Width() || frame.surface.Height() != shown.Height()) {
    return;
  }
  last_.Keep(frame);
  presented_ = true;
  Write(picture_->Update(last_.View()));
}

void TerminalHost::ReadKeys() {
  char chunk[4096];
  const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    lost_ = true;  // end of input, or the terminal is gone (EIO)
    return;
  }
  std::vector<HostEvent> keys;
  decoder_.Feed(std::string_view(chunk, static_cast<size_t>(n)), keys);
  pending_.Push(keys);
  if (decoder_.Pending()) escape_deadline_ms_ = NowMs() + kEscapeWaitMs;
}

void TerminalHost::HandleWake() {
  unsigned char bytes[64];
  ssize_t n;
  while ((n = read(pipe_fds[0], bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] == kResized) {
        TakeSize();
        if (presented_) Write(picture_->Update(last_.View()));
      } else {
        pending_.Push({EventKind::kQuit, 0, false, 128 + bytes[i]});
      }
    }
  }
}

bool TerminalHost::WaitEvent(int64_t deadline_ms, HostEvent& event) {
  if (!open_) {
    // Nothing to wait for without the terminal taken: the run is over.
    event = {EventKind::kQuit, 0, false, 0};
    return true;
  }
  for (;;) {
    if (lost_ && pending_.Empty()) pending_.Push({EventKind::kQuit, 0, false, 128 + SIGHUP});
    if (TakePending(event)) return true;
    const int64_t now = NowMs();
    if (decoder_.Pending() && now >= escape_deadline_ms_) {
      std::vector<HostEvent> keys;
      decoder_.Flush(keys);
      pending_.Push(keys);
      continue;
    }
    if (deadline_ms != kForever && now >= deadline_ms) return false;
    int64_t wait_ms = deadline_ms == kForever ? -1 : deadline_ms - now;
    if (decoder_.Pending()) wait_ms = wait_ms < 0 ? escape_deadline_ms_ - now : std::min(wait_ms, escape_deadline_ms_ - now);
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {pipe_fds[0], POLLIN, 0}};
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

}  // namespace kalvendo::platform
