// Keys as a PC keyboard gives them in code page 866, for every display back
// end. A back end names the physical key (from SDL's scancodes, the page's
// KeyboardEvent.code or a terminal's escape sequence) and the modifiers
// held; this file alone knows which codes and scan codes that makes.
// Printable characters do not go through here by key: they come as text
// (the layout's own characters, Cyrillic included) through TextKeys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/host.hpp"

namespace kalvendo::hosts {

enum class PcKey {
  kNone,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPageUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPageDown,
  kInsert,
  kDelete,
  kEnter,
  kEscape,
  kBackspace,
  kTab,
  kPause,
  // The letter keys by their position (A..Z on a Latin layout).
  kA,
  kB,
  kC,
  kD,
  kE,
  kF,
  kG,
  kH,
  kI,
  kJ,
  kK,
  kL,
  kM,
  kN,
  kO,
  kP,
  kQ,
  kR,
  kS,
  kT,
  kU,
  kV,
  kW,
  kX,
  kY,
  kZ,
  // The numeric keypad: digits and the point act as the cursor block when
  // NumLock is off, or with Shift while it is on.
  kKeypad0,
  kKeypad1,
  kKeypad2,
  kKeypad3,
  kKeypad4,
  kKeypad5,
  kKeypad6,
  kKeypad7,
  kKeypad8,
  kKeypad9,
  kKeypadPeriod,
  kKeypadEnter,
  kKeypadPlus,
  kKeypadMinus,
  // Keys that only a host acts on (with Ctrl): they type their characters as
  // text and give the program no code of their own.
  kPrintScreen,
  kMinus,
  kEqual,
  kDigit0,
};

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool num_lock = false;
};

// The key a KeyboardEvent.code name stands for ("F1", "ArrowUp", "KeyA",
// "Numpad7", ...); kNone for any other name.
PcKey KeyFromCodeName(std::string_view name);

// The KeyboardEvent.code name of the key, KeyFromCodeName's inverse ("KeyA"
// for kA); empty for kNone.
std::string CodeNameOf(PcKey key);

// The letter key of a Latin letter, either case; kNone otherwise.
PcKey LetterKey(char letter);

// What pressing the key with those modifiers gives the program, when the key
// gives something of its own (the codes of pc/keys.hpp): Enter, Esc,
// Backspace, Ctrl+Backspace, Tab, Shift+Tab and the function and cursor keys
// as extended scan codes, Ctrl+letter 1..26, Alt+letter the letter's scan
// code, Ctrl+C and Ctrl+Pause a Ctrl+Break. False for a key whose character
// comes as text (a letter alone or with Shift, a keypad digit with NumLock
// on) and for a key that gives nothing.
bool KeyDownEvent(PcKey key, KeyModifiers mods, pc::HostEvent& event);

// The characters of typed UTF-8 text as keys; control characters, broken
// UTF-8 and characters without a code page 866 form are dropped.
void TextKeys(std::string_view utf8, std::vector<pc::HostEvent>& out);

}  // namespace kalvendo::hosts
