// Asking the terminal what it shows: the question and its answer read
// back with a time limit, the keys typed meanwhile kept.
#include "hosts/terminal/terminal_ask.hpp"

#include <chafa.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "hosts/posix/text_terminal.hpp"

extern char** environ;

namespace kalvendo::hosts {

namespace {

// Kitty graphics: is the protocol there (a one-pixel query image)? Then the
// primary device attributes, which every terminal answers, sixel ones with 4.
constexpr char kAskTerminal[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
constexpr int kAnswerWaitMs = 1000;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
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

bool ReadyWithin(int fd, int timeout_ms) {
  pollfd in{fd, POLLIN, 0};
  int ready;
  do {
    ready = poll(&in, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

TerminalAnswer AskTerminal(std::string& typed_ahead) {
  PosixTerminalWrite(kAskTerminal);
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
    return {GraphicsFromEnvironment(), false};
  }
  const std::string params = answer.substr(attributes + 3, attributes_end - attributes - 3);
  typed_ahead = answer.substr(0, attributes) + answer.substr(attributes_end + 1);
  const size_t kitty = typed_ahead.find("\x1b_G");
  bool kitty_ok = false;
  if (kitty != std::string::npos) {
    const size_t end = typed_ahead.find("\x1b\\", kitty);
    const std::string reply =
        typed_ahead.substr(kitty, end == std::string::npos ? std::string::npos : end + 2 - kitty);
    kitty_ok = reply.find(";OK") != std::string::npos;
    typed_ahead.erase(kitty, reply.size());
  }
  if (kitty_ok) return {TerminalGraphics::kKitty, true};
  // Attribute 4 is sixel graphics.
  const std::string list = ";" + params + ";";
  return {
      list.find(";4;") != std::string::npos ? TerminalGraphics::kSixel : TerminalGraphics::kSymbols,
      true};
}

}  // namespace kalvendo::hosts
