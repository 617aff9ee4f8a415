// Key bytes from a terminal in raw mode, turned into the PC key events the
// window gives: escape sequences (xterm, VT220, the Linux console, rxvt)
// name a key and its modifiers, control bytes name Enter, Tab, Backspace and
// Ctrl+letter, and the rest is UTF-8 text. The codes themselves come from the
// shared key map; the terminal host's own keys, from the hosts' table, are
// kept apart from the program's. Pure: no I/O, no clock of its own, so tests and the fuzzer
// drive it byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/host_actions.hpp"
#include "pc/host.hpp"

namespace kalvendo::hosts {

// How long a lone Esc waits for the rest of an escape sequence. Terminals
// send a sequence in one write, so its bytes arrive together; a person
// cannot type Esc and "[A" this fast.
constexpr int kEscapeWaitMs = 50;

class TerminalKeyDecoder {
 public:
  // Decodes the bytes, appending finished keys to out. A sequence or a UTF-8
  // character cut off at the end is kept for the next call (or Flush).
  void Feed(std::string_view bytes, std::vector<pc::HostEvent>& out);
  // True while bytes wait for the rest of a sequence.
  bool Pending() const;
  // How many answers to "what are you" (the primary device attributes,
  // "ESC [ ? ... c") have come so far: the terminal has read everything
  // written before the question.
  int Answers() const { return answers_; }
  // The wait is over: a held Esc is the Esc key, an Esc and the start of a
  // sequence Alt with what was typed; a cut-off UTF-8 character is dropped
  // and a terminal's string is over.
  void Flush(std::vector<pc::HostEvent>& out);
  // The host's own keys decoded since the last call (Ctrl+L's redraw), in
  // the order typed; the program gets no event for them.
  std::vector<HostAction> TakeActions();

 private:
  // Decodes what is held; stops when it needs more bytes.
  void Decode(std::vector<pc::HostEvent>& out, bool at_end);
  // The host's own keys met, for TakeActions.
  std::vector<HostAction> actions_;
  std::string held_;
  // Inside a sequence too long to be a key, or a report cut off, until its
  // final byte.
  bool discarding_ = false;
  // An ESC [ was cut off for good: a report's rest ("?62;22c") may follow.
  bool report_may_follow_ = false;
  // The wait gave up on an Esc, as the Esc key: it may have been the first
  // byte of a report whose rest comes now.
  bool esc_was_key_ = false;
  // The bytes of an X10 mouse report (ESC [ M and three) still to drop.
  int mouse_bytes_left_ = 0;
  // Inside a string sequence (APC, OSC, PM), until its terminator.
  bool in_string_ = false;
  size_t string_length_ = 0;
  // An Esc came before the next key: it is that key with Alt.
  bool alt_ = false;
  // Inside a bracketed paste, until its end mark; what is kept of it.
  bool in_paste_ = false;
  std::string paste_;
  int answers_ = 0;
};

}  // namespace kalvendo::hosts
