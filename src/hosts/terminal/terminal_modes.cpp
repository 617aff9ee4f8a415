// Terminal modes. The leave sequence is written through a descriptor of its
// own, opened non-blocking on the same terminal, so the blocking standard
// output the shell shares is never changed.
#include "hosts/terminal/terminal_modes.hpp"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "hosts/posix/text_terminal.hpp"

namespace kalvendo::hosts {

namespace {

struct termios saved_modes;
std::atomic<bool> taken{false};
int give_back_fd = -1;
// Set while not taken, read by GiveBackTerminal only while taken.
char leave_sequence[64];
size_t leave_length = 0;

void RawMode() {
  struct termios raw = saved_modes;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

// Another process group is the terminal's foreground. (A terminal that is
// not the process's controlling one has none: nobody else to leave it to.)
bool AnotherOwnsTerminal() {
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground > 0 && foreground != getpgrp();
}

}  // namespace

TerminalAbilities AskTerminfo() {
  TerminalAbilities abilities;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return {false, false};
  int error = 0;
  if (term == nullptr || setupterm(term, STDOUT_FILENO, &error) != OK) return abilities;
  const auto has = [](const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<char*>(-1);
  };
  abilities.addressable = has("cup");
  abilities.alternate_screen = has("smcup");
  del_curterm(cur_term);
  return abilities;
}

bool TakeTerminal(const std::string& enter, const std::string& leave, std::string& why) {
  if (tcgetattr(STDIN_FILENO, &saved_modes) != 0) {
    why = std::string("cannot take over the terminal: ") + std::strerror(errno);
    return false;
  }
  leave_length = std::min(leave.size(), sizeof leave_sequence);
  std::memcpy(leave_sequence, leave.data(), leave_length);
  if (give_back_fd < 0) {
    give_back_fd = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  RawMode();
  taken = true;
  PosixTerminalWrite(enter);
  return true;
}

bool RetakeTerminal(const std::string& enter) {
  // Continued in the background (bg, or the shell's kill sending SIGCONT
  // after its signal): the terminal is the shell's, and setting its modes
  // would only stop the process again (SIGTTOU).
  if (AnotherOwnsTerminal()) return false;
  if (taken) {
    RawMode();
  } else if (tcgetattr(STDIN_FILENO, &saved_modes) == 0) {
    RawMode();
    taken = true;
  }
  PosixTerminalWrite(enter);
  return true;
}

void GiveBackTerminal() {
  if (!taken.exchange(false)) return;
  // Not ours any more (continued in the background): its modes and screen
  // are the shell's now, and trying would stop the process (SIGTTOU).
  if (AnotherOwnsTerminal()) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  if (give_back_fd >= 0) {
    ssize_t ignored = write(give_back_fd, leave_sequence, leave_length);
    (void)ignored;
    return;
  }
  // No descriptor of our own: only if the terminal has room now.
  pollfd out{STDOUT_FILENO, POLLOUT, 0};
  if (poll(&out, 1, 0) == 1 && (out.revents & POLLOUT) != 0) {
    ssize_t ignored = write(STDOUT_FILENO, leave_sequence, leave_length);
    (void)ignored;
  }
}

}  // namespace kalvendo::hosts
