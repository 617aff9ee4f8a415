// Terminal key decoder. Sequences follow ECMA-48's shape (CSI parameters,
// intermediates, one final byte), with the modifier parameter xterm puts
// second ("1;5A" is Ctrl+Up: 1 + Shift 1, Alt 2, Ctrl 4) and the odd forms
// of rxvt and the Linux console. A sequence that names no key is dropped
// whole; a broken one is dropped up to the byte that broke it, which is then
// read on its own, so no input can stall or grow the decoder. Strings the
// terminal sends (its answers to questions) are dropped whole too.
#include "hosts/terminal/terminal_keys.hpp"

#include <cstddef>
#include <utility>

#include "hosts/common/console_text.hpp"
#include "hosts/common/keymap.hpp"
#include "text/utf8.hpp"

namespace kalvendo::hosts {

namespace {

constexpr char kEsc = 0x1B;
// Longer than any key sequence; beyond it the bytes are not a key.
constexpr size_t kMaxSequence = 32;
// Longer than any answer we ask the terminal for; beyond it a string is over.
constexpr size_t kMaxString = 4096;
// What of a paste is kept: far more than its first line can give as keys.
constexpr size_t kMaxPaste = 4096;
constexpr std::string_view kPasteEnd = "\x1b[201~";

struct Key {
  PcKey key = PcKey::kNone;
  KeyModifiers mods;
};

// Where decoded keys go: the program's events, and the host's own keys.
struct Output {
  std::vector<pc::HostEvent>& events;
  std::vector<HostAction>& actions;
};

void Emit(Key key, Output& out) {
  if (key.key == PcKey::kNone) return;
  const HostAction action = FindHostAction(HostKind::kTerminal, key.key, key.mods);
  pc::HostEvent event;
  if (action != HostAction::kNone) {
    if (action != HostAction::kLeave) out.actions.push_back(action);
  } else if (KeyDownEvent(key.key, key.mods, event)) {
    out.events.push_back(event);
  }
}

// A key after an Esc: Alt with it, as terminals send it.
void EmitWithAlt(Key key, bool alt, Output& out) {
  key.mods.alt = key.mods.alt || alt;
  Emit(key, out);
}

// xterm's modifier parameter: 1 + a bit each for Shift, Alt, Ctrl (and Meta,
// taken as Alt).
KeyModifiers ModifiersFromParameter(int m) {
  KeyModifiers mods;
  if (m < 2) return mods;
  const int bits = m - 1;
  mods.shift = (bits & 1) != 0;
  mods.alt = (bits & 2) != 0 || (bits & 8) != 0;
  mods.ctrl = (bits & 4) != 0;
  return mods;
}

PcKey LetterFinalKey(char final) {
  switch (final) {
    case 'A':
      return PcKey::kUp;
    case 'B':
      return PcKey::kDown;
    case 'C':
      return PcKey::kRight;
    case 'D':
      return PcKey::kLeft;
    case 'H':
      return PcKey::kHome;
    case 'F':
      return PcKey::kEnd;
    case 'P':
      return PcKey::kF1;
    case 'Q':
      return PcKey::kF2;
    case 'R':
      return PcKey::kF3;
    case 'S':
      return PcKey::kF4;
    default:
      return PcKey::kNone;
  }
}

// The VT220 "number ~" keys.
PcKey TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return PcKey::kHome;
    case 2:
      return PcKey::kInsert;
    case 3:
      return PcKey::kDelete;
    case 4:
    case 8:
      return PcKey::kEnd;
    case 5:
      return PcKey::kPageUp;
    case 6:
      return PcKey::kPageDown;
    case 11:
      return PcKey::kF1;
    case 12:
      return PcKey::kF2;
    case 13:
      return PcKey::kF3;
    case 14:
      return PcKey::kF4;
    case 15:
      return PcKey::kF5;
    case 17:
      return PcKey::kF6;
    case 18:
      return PcKey::kF7;
    case 19:
      return PcKey::kF8;
    case 20:
      return PcKey::kF9;
    case 21:
      return PcKey::kF10;
    case 23:
      return PcKey::kF11;
    case 24:
      return PcKey::kF12;
    default:
      return PcKey::kNone;
  }
}

// A whole CSI sequence: parameters (digits and ';' only; private markers
// such as mouse reports name no key), then its final byte.
Key CsiKey(std::string_view params, char final) {
  int numbers[2] = {0, 1};
  int index = 0;
  for (char c : params) {
    if (c == ';') {
      if (++index > 1) return {};
      numbers[index] = 0;
    } else if (c >= '0' && c <= '9') {
      if (numbers[index] < 1000) numbers[index] = numbers[index] * 10 + (c - '0');
    } else {
      return {};
    }
  }
  Key key;
  key.mods = ModifiersFromParameter(index == 1 ? numbers[1] : 1);
  switch (final) {
    case '~':
    case '$':  // rxvt: with Shift
    case '^':  // rxvt: with Ctrl
    case '@':  // rxvt: with Ctrl and Shift
      key.key = TildeKey(numbers[0]);
      if (final == '$' || final == '@') key.mods.shift = true;
      if (final == '^' || final == '@') key.mods.ctrl = true;
      return key;
    case 'Z':
      key.key = PcKey::kTab;
      key.mods.shift = true;
      return key;
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt: Shift+arrow
      key.key = LetterFinalKey(static_cast<char>(final - 'a' + 'A'));
      key.mods.shift = true;
      return key;
    default:
      key.key = LetterFinalKey(final);
      return key;
  }
}

// The byte after ESC O (SS3).
Key Ss3Key(char final) {
  Key key;
  if (final == 'M') {
    key.key = PcKey::kKeypadEnter;
  } else if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl+arrow
    key.key = LetterFinalKey(static_cast<char>(final - 'a' + 'A'));
    key.mods.ctrl = true;
  } else {
    key.key = LetterFinalKey(final);
  }
  return key;
}

// What a control byte (below 0x20, or DEL) is.
Key ControlKey(uint8_t byte) {
  Key key;
  switch (byte) {
    case '\r':
    case '\n':
      key.key = PcKey::kEnter;
      break;
    case '\t':
      key.key = PcKey::kTab;
      break;
    case 0x08:
    case 0x7F:
      key.key = PcKey::kBackspace;
      break;
    default:
      if (byte >= 1 && byte <= 26) {
        key.key = LetterKey(static_cast<char>('a' + byte - 1));
        key.mods.ctrl = true;
      }
      break;
  }
  return key;
}

bool IsControl(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

}  // namespace

void TerminalKeyDecoder::Feed(std::string_view bytes, std::vector<pc::HostEvent>& out) {
  held_.append(bytes);
  Decode(out, false);
}

void TerminalKeyDecoder::Flush(std::vector<pc::HostEvent>& out) { Decode(out, true); }

std::vector<HostAction> TerminalKeyDecoder::TakeActions() { return std::exchange(actions_, {}); }

bool TerminalKeyDecoder::Pending() const { return (!held_.empty() && !in_paste_) || in_string_; }

void TerminalKeyDecoder::Decode(std::vector<pc::HostEvent>& events, bool at_end) {
  Output out{events, actions_};
  const std::string_view in = held_;
  size_t i = 0;
  while (i < in.size()) {
    const auto byte = static_cast<uint8_t>(in[i]);
    if (in_paste_) {
      // Everything up to the end mark is the pasted text; a paste that holds
      // an end mark of its own ends at the last one that came with it.
      if (byte == kEsc) {
        const std::string_view rest = in.substr(i, kPasteEnd.size());
        if (rest == kPasteEnd && in.find(kPasteEnd, i + kPasteEnd.size()) == std::string::npos) {
          in_paste_ = false;
          const std::vector<pc::HostEvent> keys = PastedKeys(paste_, pc::kMaxLineInput);
          events.insert(events.end(), keys.begin(), keys.end());
          paste_.clear();
          i += kPasteEnd.size();
          continue;
        }
        // Maybe the end mark cut off: held, even past the wait (a paste is
        // over only at its mark).
        if (rest.size() < kPasteEnd.size() && kPasteEnd.substr(0, rest.size()) == rest) break;
      }
      if (paste_.size() < kMaxPaste) paste_ += in[i];
      ++i;
      continue;
    }
    if (in_string_) {
      // A terminal's report (kitty graphics, colours): up to ST or BEL, and
      // never longer than kMaxString.
      if (byte == kEsc && i + 1 == in.size() && !at_end) break;
      if (++string_length_ > kMaxString) {
        in_string_ = false;  // too long for an answer: read afresh from here
        continue;
      }
      if (byte == 0x07) {
        in_string_ = false;
        ++i;
        continue;
      }
      if (byte != kEsc) {
        ++i;
        continue;
      }
      in_string_ = false;
      if (i + 1 < in.size() && in[i + 1] == '\\') i += 2;
      continue;  // any other ESC begins something new
    }
    if (mouse_bytes_left_ > 0) {
      // Button and column and row, one byte each, whatever their values.
      --mouse_bytes_left_;
      ++i;
      continue;
    }
    if (report_may_follow_) {
      report_may_follow_ = false;
      // A private marker: the rest of a terminal's report, not typed text.
      if (byte >= '<' && byte <= '?') discarding_ = true;
    }
    if (discarding_) {
      if (byte >= 0x20 && byte < 0x40) {
        ++i;
        continue;
      }
      discarding_ = false;
      if (byte >= 0x40 && byte <= 0x7E) ++i;  // the overlong sequence's final byte
      continue;
    }
    if (esc_was_key_) {
      // The rest of a report ("[?62;22c", "[<0;1;1M", "[M" and three) after
      // its Esc came too late: not typed text either.
      if (byte == '[' && i + 1 == in.size() && !at_end) break;
      esc_was_key_ = false;
      const auto marker = byte == '[' && i + 1 < in.size() ? static_cast<uint8_t>(in[i + 1]) : 0;
      if (marker >= '<' && marker <= '?') {
        discarding_ = true;
        ++i;
        continue;
      }
      if (marker == 'M') {
        mouse_bytes_left_ = 3;
        i += 2;
        continue;
      }
    }
    if (byte == kEsc) {
      if (i + 1 == in.size()) {
        if (!at_end) break;
        Emit({PcKey::kEscape, {false, false, alt_, false}}, out);  // Alt+Esc is Esc too
        alt_ = false;
        esc_was_key_ = true;
        ++i;
        continue;
      }
      const char next = in[i + 1];
      if (next == '[' || next == 'O') {
        // Find the sequence's end; stop at a byte that cannot be in it.
        size_t j = i + 2;
        bool linux_function_key = next == '[' && j < in.size() && in[j] == '[';
        if (linux_function_key) ++j;
        if (next == '[' && !linux_function_key) {
          while (j < in.size() && j - i < kMaxSequence) {
            const auto c = static_cast<uint8_t>(in[j]);
            if (c < 0x20 || c > 0x7E) break;
            if (c >= 0x40 || (c == '$' && j > i + 2)) break;  // a final byte
            ++j;
          }
        }
        if (j >= in.size()) {
          if (!at_end) break;
          const std::string_view params = in.substr(i + 2);
          if (next == '[' && !linux_function_key && !params.empty() && params[0] >= '<' &&
              params[0] <= '?') {
            // A report (a late answer, a mouse report) cut off: no key, and
            // its rest is dropped as it comes.
            if (alt_) Emit({PcKey::kEscape, {}}, out);
            alt_ = false;
            discarding_ = true;
            i = j;
            continue;
          }
          if (next == '[' && params.empty()) {
            // Alt+[, which gives nothing; or the first bytes of a report.
            if (alt_) Emit({PcKey::kEscape, {}}, out);
            alt_ = false;
            report_may_follow_ = true;
            i = j;
            continue;
          }
          // Cut off for good: Alt with the '[' or 'O', read afresh.
          if (alt_) Emit({PcKey::kEscape, {}}, out);
          alt_ = true;
          ++i;
          continue;
        }
        const bool alt = alt_;
        alt_ = false;
        const auto c = static_cast<uint8_t>(in[j]);
        if (j - i >= kMaxSequence) {
          // Too long for a key: drop the rest of its parameters as they come.
          discarding_ = true;
          i = j;
          continue;
        }
        if (c < 0x20 || c > 0x7E) {
          i = j;  // broken off: drop it, read the offending byte afresh
          continue;
        }
        const char final = in[j];
        const std::string_view params = in.substr(i + 2, j - i - 2);
        // A report (a private marker, an X10 mouse report) is no key that
        // Alt could go with: an Esc before it is the Esc key.
        const bool report = next == '[' && !linux_function_key &&
                            ((!params.empty() && params[0] >= '<' && params[0] <= '?') ||
                             (final == 'M' && params.empty()));
        if (report && alt) Emit({PcKey::kEscape, {}}, out);
        if (linux_function_key) {
          if (final >= 'A' && final <= 'E') {
            EmitWithAlt({static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (final - 'A')), {}}, alt,
                        out);
          }
        } else if (next == 'O') {
          EmitWithAlt(Ss3Key(final), alt, out);
        } else if (final == '~' && params == "200") {
          in_paste_ = true;
        } else if (final == 'c' && params.substr(0, 1) == "?") {
          ++answers_;
        } else if (final == 'M' && params.empty()) {
          mouse_bytes_left_ = 3;  // an X10 mouse report
        } else {
          EmitWithAlt(CsiKey(params, final), alt, out);
        }
        i = j + 1;
        continue;
      }
      // APC, OSC, PM: strings a terminal sends, not keys. (DCS and SOS
      // begin with letters, which Alt+letter needs; we ask for no reports
      // that come in them.)
      if (next == '_' || next == ']' || next == '^') {
        alt_ = false;
        in_string_ = true;
        string_length_ = 0;
        i += 2;
        continue;
      }
      if (alt_) {
        // Esc Esc and something else: Alt+Esc, which is Esc.
        Emit({PcKey::kEscape, {}}, out);
        alt_ = false;
        ++i;
        continue;
      }
      // Esc then a character is how terminals send Alt with it.
      alt_ = true;
      ++i;
      continue;
    }
    if (IsControl(byte)) {
      EmitWithAlt(ControlKey(byte), alt_, out);
      alt_ = false;
      ++i;
      continue;
    }
    if (alt_) {
      // Alt with a character: a Latin letter gives its scan code; other
      // characters give nothing, as under Alt in the window.
      const Utf8Char ch = DecodeUtf8Char(in.substr(i));
      if (!ch.valid && !at_end && Utf8CutOff(in.substr(i)) == in.size() - i) break;
      if (ch.code_point < 0x80)
        EmitWithAlt({LetterKey(static_cast<char>(ch.code_point)), {}}, true, out);
      alt_ = false;
      i += ch.length;
      continue;
    }
    // A run of text up to the next control byte.
    size_t end = i;
    while (end < in.size() && !IsControl(static_cast<uint8_t>(in[end]))) ++end;
    std::string_view text = in.substr(i, end - i);
    const size_t cut = end == in.size() && !at_end ? Utf8CutOff(text) : 0;
    text.remove_suffix(cut);
    TextKeys(text, events);
    i = end - cut;
    if (cut > 0) break;  // wait for the rest of the character
  }
  held_.erase(0, i);
  if (at_end && !in_paste_) {
    held_.clear();
    in_string_ = false;
    if (alt_) {
      Emit({PcKey::kEscape, {}}, out);
      esc_was_key_ = true;
    }
    alt_ = false;
  }
}

}  // namespace kalvendo::hosts
