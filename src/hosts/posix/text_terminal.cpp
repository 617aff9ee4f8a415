// Text mode on standard input and output.
#include "hosts/posix/text_terminal.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kalvendo::hosts {

namespace {

// Bytes of standard input read but not yet handed out as lines.
std::string input_buffer;

}  // namespace

bool PosixTerminalWrite(const std::string& utf8) {
  const char* data = utf8.data();
  size_t left = utf8.size();
  while (left > 0) {
    const ssize_t n = write(STDOUT_FILENO, data, left);
    if (n > 0) {
      data += n;
      left -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking standard output: wait until it takes more.
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      if (poll(&out, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool PosixTerminalReadLine(std::string& utf8_line) {
  utf8_line.clear();
  bool got_any = false;
  for (;;) {
    const size_t end = input_buffer.find('\n');
    const size_t take = end == std::string::npos ? input_buffer.size() : end;
    if (utf8_line.size() < kMaxTerminalLine) {
      utf8_line.append(input_buffer, 0, std::min(take, kMaxTerminalLine - utf8_line.size()));
    }
    got_any = got_any || !input_buffer.empty();
    if (end != std::string::npos) {
      input_buffer.erase(0, end + 1);
      break;
    }
    input_buffer.clear();
    char chunk[4096];
    ssize_t n;
    do {
      n = read(STDIN_FILENO, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd in{STDIN_FILENO, POLLIN, 0};
      if (poll(&in, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    if (n < 0) return false;
    // End of input: a last line without its end still counts.
    if (n == 0) {
      if (!got_any) return false;
      break;
    }
    input_buffer.assign(chunk, static_cast<size_t>(n));
  }
  if (!utf8_line.empty() && utf8_line.back() == '\r') utf8_line.pop_back();
  return true;
}

}  // namespace kalvendo::hosts
