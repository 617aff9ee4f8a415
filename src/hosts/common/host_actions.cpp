// The one table of the hosts' own keys.
#include "hosts/common/host_actions.hpp"

namespace kalvendo::hosts {

namespace {

constexpr uint8_t Hosts(std::initializer_list<HostKind> kinds) {
  uint8_t bits = 0;
  for (HostKind kind : kinds) bits |= static_cast<uint8_t>(kind);
  return bits;
}

constexpr uint8_t kTerminal = Hosts({HostKind::kTerminal});
constexpr uint8_t kPage = Hosts({HostKind::kPage});
constexpr uint8_t kDesktops = Hosts({HostKind::kWindow, HostKind::kWindows});
constexpr uint8_t kShown = Hosts({HostKind::kWindow, HostKind::kWindows, HostKind::kPage});

using A = HostAction;
using K = PcKey;
constexpr Held No = Held::kNo;
constexpr Held Yes = Held::kYes;
constexpr Held Any = Held::kAny;

// Shift, Ctrl, Alt after the key. Ctrl+C alone stays the program's break;
// Ctrl+V pastes everywhere it can, since the line editor has no use for ^V.
// A desktop keeps PrintScreen for its own screenshots, so Ctrl+F5 saves
// one too; in the browser F5 reloads instead. Full screen and the
// screenshot take their keys with any other modifiers held.
constexpr HostKeyBinding kBindings[] = {
    {{K::kEnter, Any, Any, Yes}, A::kFullScreen, kShown},
    {{K::kKeypadEnter, Any, Any, Yes}, A::kFullScreen, kShown},
    {{K::kF11, Any, Any, Any}, A::kFullScreen, kShown},
    {{K::kPrintScreen, Any, Any, Any}, A::kScreenshot, kDesktops},
    {{K::kF5, No, Yes, No}, A::kScreenshot, kDesktops},
    {{K::kInsert, Any, Yes, Any}, A::kCopy, kShown},
    {{K::kC, Yes, Yes, No}, A::kCopy, kShown},
    {{K::kInsert, Yes, No, Any}, A::kPaste, kShown},
    {{K::kV, Yes, Yes, No}, A::kPaste, kShown},
    {{K::kV, No, Yes, No}, A::kPaste, kShown},
    // The terminal: Alt+Enter is its own full screen; Ctrl+L draws afresh.
    {{K::kEnter, No, No, Yes}, A::kLeave, kTerminal},
    {{K::kKeypadEnter, No, No, Yes}, A::kLeave, kTerminal},
    {{K::kL, No, Yes, No}, A::kRedraw, kTerminal},
    // The browser's reload and zoom.
    {{K::kF5}, A::kLeave, kPage},
    {{K::kF5, No, Yes, No}, A::kLeave, kPage},
    {{K::kF5, Yes, No, No}, A::kLeave, kPage},
    {{K::kR, No, Yes, No}, A::kLeave, kPage},
    {{K::kR, Yes, Yes, No}, A::kLeave, kPage},
    {{K::kEqual, No, Yes, No}, A::kLeave, kPage},
    {{K::kEqual, Yes, Yes, No}, A::kLeave, kPage},
    {{K::kMinus, No, Yes, No}, A::kLeave, kPage},
    {{K::kDigit0, No, Yes, No}, A::kLeave, kPage},
    {{K::kKeypadPlus, No, Yes, No}, A::kLeave, kPage},
    {{K::kKeypadMinus, No, Yes, No}, A::kLeave, kPage},
    {{K::kKeypad0, No, Yes, No}, A::kLeave, kPage},
};

bool Fits(Held wanted, bool held) { return wanted == Held::kAny || (wanted == Held::kYes) == held; }

}  // namespace

std::span<const HostKeyBinding> HostKeyBindings() { return kBindings; }

HostAction FindHostAction(HostKind host, PcKey key, KeyModifiers mods) {
  const uint8_t bit = static_cast<uint8_t>(host);
  for (const HostKeyBinding& row : kBindings) {
    const HostKeyChord& chord = row.chord;
    if ((row.hosts & bit) != 0 && chord.key == key && Fits(chord.shift, mods.shift) &&
        Fits(chord.ctrl, mods.ctrl) && Fits(chord.alt, mods.alt)) {
      return row.action;
    }
  }
  return HostAction::kNone;
}

}  // namespace kalvendo::hosts
