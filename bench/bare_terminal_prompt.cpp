// The anchor for the terminal's blink figures: the least a program can do
// to make the change Kalvendo's terminal shows while its prompt blinks. In
// raw mode on the alternate screen, it writes the end-of-pass prompt once,
// then five times a second moves to it and writes it again in a new colour
// (one of the eight light ones, as the blink picks them), sleeping in poll()
// on standard input in between. A key or a signal ends it.
//
// usage: bare_terminal_prompt
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

termios saved;

void Restore() {
  const char leave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
  if (write(STDOUT_FILENO, leave, sizeof leave - 1) < 0) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

bool WriteAll(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + at, bytes.size() - at);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main() {
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return 1;
  termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  std::atexit(Restore);
  winsize size{};
  ioctl(STDOUT_FILENO, TIOCGWINSZ, &size);
  const int columns = size.ws_col > 0 ? size.ws_col : 80;
  const int rows = size.ws_row > 0 ? size.ws_row : 25;
  // Where Kalvendo's symbols put the prompt: the screen's last rows, in the
  // middle of the terminal.
  const std::string prompt = "Press any key to continue or Esc to exit";
  const std::string at =
      "\x1b[" + std::to_string(rows / 2 + 11) + ";" + std::to_string((columns - 80) / 2 + 1) + "H";
  if (!WriteAll("\x1b[?1049h\x1b[?25l\x1b[0;40m\x1b[2J" + at + "\x1b[97m" + prompt)) return 1;
  unsigned seed = 1;
  for (;;) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 200) != 0) return 0;
    seed = seed * 1103515245u + 12345u;
    const int colour = 90 + static_cast<int>((seed >> 16) % 8);
    if (!WriteAll(at + "\x1b[" + std::to_string(colour) + "m" + prompt)) return 1;
  }
}
