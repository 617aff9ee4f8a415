// What the terminal can show, asked of the terminal itself (kitty
// graphics, sixel), or judged by its name when it does not answer; and the
// question a terminal answers once it has read all written before it.
#pragma once

#include <string>

#include "hosts/terminal/terminal_picture.hpp"

namespace kalvendo::hosts {

// The primary device attributes: every terminal answers, "ESC [ ? ... c".
constexpr char kAskAttributes[] = "\x1b[c";

struct TerminalAnswer {
  TerminalGraphics graphics = TerminalGraphics::kSymbols;
  bool answered = false;  // so it can be asked again
};

// Asks and waits a second at most for the answer; bytes read meanwhile that
// are not the answer (keys typed ahead) go to typed_ahead. A terminal that
// does not answer is judged by its name (TERM and the like, as libchafa
// knows them).
TerminalAnswer AskTerminal(std::string& typed_ahead);
// Standard input or another descriptor has bytes to read within the time.
bool ReadyWithin(int fd, int timeout_ms);

}  // namespace kalvendo::hosts
