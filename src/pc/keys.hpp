// The PC keyboard's codes as the program reads them, named once for the
// program, the console and every host's key map. A key of its own gives one
// code; an extended key (a function key, the cursor block, Shift+Tab) gives 0
// and then its scan code, named in `scan`.
#pragma once

#include <cstdint>

namespace kalvendo::pc {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
// What a PC gives for Ctrl+Backspace (DEL).
constexpr uint8_t kCtrlBackspace = 127;

// Ctrl with a Latin letter: 1 for A up to 26 for Z.
constexpr uint8_t CtrlLetter(char upper_case_letter) {
  return static_cast<uint8_t>(upper_case_letter - 'A' + 1);
}

// Scan codes of the extended keys pressed alone (and Shift+Tab).
namespace scan {
constexpr uint8_t kShiftTab = 15;
constexpr uint8_t kF1 = 59;
constexpr uint8_t kF2 = 60;
constexpr uint8_t kF3 = 61;
constexpr uint8_t kF4 = 62;
constexpr uint8_t kF5 = 63;
constexpr uint8_t kF6 = 64;
constexpr uint8_t kF7 = 65;
constexpr uint8_t kF8 = 66;
constexpr uint8_t kF9 = 67;
constexpr uint8_t kF10 = 68;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPageUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPageDown = 81;
constexpr uint8_t kInsert = 82;
constexpr uint8_t kDelete = 83;
constexpr uint8_t kF11 = 133;
constexpr uint8_t kF12 = 134;
}  // namespace scan

}  // namespace kalvendo::pc
