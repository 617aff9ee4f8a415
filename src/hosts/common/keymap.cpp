// PC codes from key names and characters, shared by every back end.
#include "hosts/common/keymap.hpp"

#include <array>
#include <utility>

#include "pc/keys.hpp"
#include "text/cp866.hpp"
#include "text/utf8.hpp"

namespace kalvendo::hosts {

namespace {

namespace scan = pc::scan;

// PC scan codes of a key alone and with Shift, Ctrl, Alt.
struct ExtendedKey {
  PcKey key;
  uint8_t plain, shift, ctrl, alt;
};

// KeyDownEvent sends whatever it finds here as an extended scan code. A key has one code per
// column and no row for two modifiers together, so the choice between them is made there.
constexpr ExtendedKey kExtendedKeys[] = {
    {PcKey::kF1, scan::kF1, 84, 94, 104},
    {PcKey::kF2, scan::kF2, 85, 95, 105},
    {PcKey::kF3, scan::kF3, 86, 96, 106},
    {PcKey::kF4, scan::kF4, 87, 97, 107},
    {PcKey::kF5, scan::kF5, 88, 98, 108},
    {PcKey::kF6, scan::kF6, 89, 99, 109},
    {PcKey::kF7, scan::kF7, 90, 100, 110},
    {PcKey::kF8, scan::kF8, 91, 101, 111},
    {PcKey::kF9, scan::kF9, 92, 102, 112},
    {PcKey::kF10, scan::kF10, 93, 103, 113},
    {PcKey::kF11, scan::kF11, 135, 137, 139},
    {PcKey::kF12, scan::kF12, 136, 138, 140},
    // The cursor block gives the same code with Shift.
    {PcKey::kHome, scan::kHome, scan::kHome, 119, 151},
    {PcKey::kUp, scan::kUp, scan::kUp, 141, 152},
    {PcKey::kPageUp, scan::kPageUp, scan::kPageUp, 132, 153},
    {PcKey::kLeft, scan::kLeft, scan::kLeft, 115, 155},
    {PcKey::kRight, scan::kRight, scan::kRight, 116, 157},
    {PcKey::kEnd, scan::kEnd, scan::kEnd, 117, 159},
    {PcKey::kDown, scan::kDown, scan::kDown, 145, 160},
    {PcKey::kPageDown, scan::kPageDown, scan::kPageDown, 118, 161},
    {PcKey::kInsert, scan::kInsert, scan::kInsert, 146, 162},
    {PcKey::kDelete, scan::kDelete, scan::kDelete, 147, 163},
};

// Keypad 5 has no cursor key here, so it keeps its own code and KeyDownEvent returns false for it.
constexpr std::array<std::pair<PcKey, PcKey>, 10> kKeypadCursor = {{
    {PcKey::kKeypad7, PcKey::kHome},
    {PcKey::kKeypad8, PcKey::kUp},
    {PcKey::kKeypad9, PcKey::kPageUp},
    {PcKey::kKeypad4, PcKey::kLeft},
    {PcKey::kKeypad6, PcKey::kRight},
    {PcKey::kKeypad1, PcKey::kEnd},
    {PcKey::kKeypad2, PcKey::kDown},
    {PcKey::kKeypad3, PcKey::kPageDown},
    {PcKey::kKeypad0, PcKey::kInsert},
    {PcKey::kKeypadPeriod, PcKey::kDelete},
}};

// PC scan codes of the letter keys A..Z.
constexpr uint8_t kLetterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

struct NamedKey {
  std::string_view name;
  PcKey key;
};

// Searched by name in KeyFromCodeName and by key in CodeNameOf, the first match winning, so a name
// or key entered twice would break the round trip. The letter keys are not listed because both
// functions work them out.
constexpr NamedKey kCodeNames[] = {
    {"F1", PcKey::kF1},
    {"F2", PcKey::kF2},
    {"F3", PcKey::kF3},
    {"F4", PcKey::kF4},
    {"F5", PcKey::kF5},
    {"F6", PcKey::kF6},
    {"F7", PcKey::kF7},
    {"F8", PcKey::kF8},
    {"F9", PcKey::kF9},
    {"F10", PcKey::kF10},
    {"F11", PcKey::kF11},
    {"F12", PcKey::kF12},
    {"Home", PcKey::kHome},
    {"ArrowUp", PcKey::kUp},
    {"PageUp", PcKey::kPageUp},
    {"ArrowLeft", PcKey::kLeft},
    {"ArrowRight", PcKey::kRight},
    {"End", PcKey::kEnd},
    {"ArrowDown", PcKey::kDown},
    {"PageDown", PcKey::kPageDown},
    {"Insert", PcKey::kInsert},
    {"Delete", PcKey::kDelete},
    {"Enter", PcKey::kEnter},
    {"Escape", PcKey::kEscape},
    {"Backspace", PcKey::kBackspace},
    {"Tab", PcKey::kTab},
    {"Pause", PcKey::kPause},
    {"NumpadEnter", PcKey::kKeypadEnter},
    {"Numpad0", PcKey::kKeypad0},
    {"Numpad1", PcKey::kKeypad1},
    {"Numpad2", PcKey::kKeypad2},
    {"Numpad3", PcKey::kKeypad3},
    {"Numpad4", PcKey::kKeypad4},
    {"Numpad5", PcKey::kKeypad5},
    {"Numpad6", PcKey::kKeypad6},
    {"Numpad7", PcKey::kKeypad7},
    {"Numpad8", PcKey::kKeypad8},
    {"Numpad9", PcKey::kKeypad9},
    {"NumpadDecimal", PcKey::kKeypadPeriod},
    {"NumpadAdd", PcKey::kKeypadPlus},
    {"NumpadSubtract", PcKey::kKeypadMinus},
    {"PrintScreen", PcKey::kPrintScreen},
    {"Minus", PcKey::kMinus},
    {"Equal", PcKey::kEqual},
    {"Digit0", PcKey::kDigit0},
};

// Counts on kA to kZ standing together and in order in PcKey. The result, 0 for kA to 25 for kZ,
// also indexes kLetterScanCodes; -1 must be ruled out before that.
int LetterIndex(PcKey key) {
  if (key < PcKey::kA || key > PcKey::kZ) return -1;
  return static_cast<int>(key) - static_cast<int>(PcKey::kA);
}

}  // namespace

PcKey KeyFromCodeName(std::string_view name) {
  // A four-character name starting with "Key" is settled here without the table: "KeyC" gives kC,
  // and "Key1" gives kNone because LetterKey refuses the digit.
  if (name.size() == 4 && name.substr(0, 3) == "Key") return LetterKey(name[3]);
  for (const NamedKey& entry : kCodeNames) {
    if (entry.name == name) return entry.key;
  }
  return PcKey::kNone;
}

std::string CodeNameOf(PcKey key) {
  const int letter = LetterIndex(key);
  if (letter >= 0) return std::string("Key") + static_cast<char>('A' + letter);
  for (const NamedKey& entry : kCodeNames) {
    if (entry.key == key) return std::string(entry.name);
  }
  return {};
}

PcKey LetterKey(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return PcKey::kNone;
  return static_cast<PcKey>(static_cast<int>(PcKey::kA) + (letter - 'A'));
}

bool KeyDownEvent(PcKey key, KeyModifiers mods, pc::HostEvent& event) {
  // Shift reverses NumLock, so the keypad is a cursor block when both are on or both are off.
  // Keypad 7 becomes Home in those two cases and stays a digit with just one of them. This has to
  // come before the search below, since kExtendedKeys knows the cursor keys but not the keypad
  // ones.
  if (mods.num_lock == mods.shift) {
    for (const auto& [keypad, cursor] : kKeypadCursor) {
      if (key == keypad) key = cursor;
    }
  }
  // Pause without Ctrl gives the program nothing; with Ctrl it is the same break as Ctrl+C.
  if (key == PcKey::kPause) {
    if (!mods.ctrl) return false;
    event = {pc::EventKind::kCtrlBreak, 0, false, 0};
    return true;
  }
  for (const ExtendedKey& entry : kExtendedKeys) {
    if (entry.key != key) continue;
    // Alt wins over Ctrl and Ctrl over Shift: F1 with Ctrl and Shift gives 94, and with Alt added
    // 104.
    const uint8_t code = mods.alt     ? entry.alt
                         : mods.ctrl  ? entry.ctrl
                         : mods.shift ? entry.shift
                                      : entry.plain;
    event = {pc::EventKind::kKey, code, true, 0};
    return true;
  }
  switch (key) {
    case PcKey::kEnter:
    case PcKey::kKeypadEnter:
      event = {pc::EventKind::kKey, pc::kEnter, false, 0};
      return true;
    case PcKey::kEscape:
      event = {pc::EventKind::kKey, pc::kEsc, false, 0};
      return true;
    case PcKey::kBackspace:
      event = {pc::EventKind::kKey, mods.ctrl ? pc::kCtrlBackspace : pc::kBackspace, false, 0};
      return true;
    case PcKey::kTab:
      // Shift+Tab has no character of its own, so it goes as an extended scan code, while Tab
      // alone goes as a character.
      event = mods.shift ? pc::HostEvent{pc::EventKind::kKey, scan::kShiftTab, true, 0}
                         : pc::HostEvent{pc::EventKind::kKey, pc::kTab, false, 0};
      return true;
    default:
      break;
  }
  const int letter = LetterIndex(key);
  // A letter alone or with Shift must give false here: its character arrives through TextKeys, and
  // an event from here as well would type it twice.
  if (letter < 0 || !(mods.alt || mods.ctrl)) return false;
  // Alt is tested before the break, so Ctrl+Alt+C gives the scan code 46 and does not stop the
  // program.
  if (mods.alt) {
    event = {pc::EventKind::kKey, kLetterScanCodes[letter], true, 0};
  } else if (key == PcKey::kC) {
    event = {pc::EventKind::kCtrlBreak, 0, false, 0};
  } else {
    // Ctrl with a letter gives its place in the alphabet, 1 for A and 26 for Z.
    event = {pc::EventKind::kKey, pc::CtrlLetter(static_cast<char>('A' + letter)), false, 0};
  }
  return true;
}

void TextKeys(std::string_view utf8, std::vector<pc::HostEvent>& out) {
  for (const char32_t cp : DecodeUtf8(utf8)) {
    if (cp < 0x20 || cp == 0x7F) continue;
    // A character a PC keyboard cannot type in code page 866 is not a key.
    const int code = UnicodeToCp866(cp);
    // The bound also keeps a character from turning into a control code, which the program would
    // take for a key such as Enter or Esc.
    if (code >= 0x20) out.push_back({pc::EventKind::kKey, static_cast<uint8_t>(code), false, 0});
  }
}

}  // namespace kalvendo::hosts
