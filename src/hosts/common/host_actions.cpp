// The one table of the hosts' own keys.
#include "hosts/common/host_actions.hpp"

namespace kalvendo::hosts {

namespace {

constexpr uint8_t Hosts(std::initializer_list<HostKind> kinds) {
  uint8_t bits = 0;
  for (HostKind kind : kinds) bits |= static_cast<uint8_t>(kind);
  return bits;
}

constexpr uint8_t kWindow = Hosts({HostKind::kWindow});
constexpr uint8_t kTerminal = Hosts({HostKind::kTerminal});
constexpr uint8_t kPage = Hosts({HostKind::kPage});
constexpr uint8_t kDesktops = Hosts({HostKind::kWindow, HostKind::kWindows});
constexpr uint8_t kShown = Hosts({HostKind::kWindow, HostKind::kWindows, HostKind::kPage});

using A = HostAction;
using K = PcKey;

// Shift, Ctrl, Alt after the key. Ctrl+C alone stays the program's break;
// Ctrl+V pastes everywhere it can, since the line editor has no use for ^V.
// A desktop keeps PrintScreen for its own screenshots, so Ctrl+F5 saves
// one too; in the browser F5 reloads instead.
constexpr HostKeyBinding kBindings[] = {
    {{K::kEnter, false, false, true}, A::kFullScreen, kShown},
    {{K::kKeypadEnter, false, false, true}, A::kFullScreen, kShown},
    {{K::kF11}, A::kFullScreen, kShown},
    {{K::kPrintScreen}, A::kScreenshot, kDesktops},
    {{K::kF5, false, true, false}, A::kScreenshot, kDesktops},
    {{K::kInsert, false, true, false}, A::kCopy, kShown},
    {{K::kC, true, true, false}, A::kCopy, kShown},
    {{K::kInsert, true, false, false}, A::kPaste, kShown},
    {{K::kV, true, true, false}, A::kPaste, kShown},
    {{K::kV, false, true, false}, A::kPaste, kShown},
    // The terminal: Alt+Enter is its own full screen; Ctrl+L draws afresh.
    {{K::kEnter, false, false, true}, A::kLeave, kTerminal},
    {{K::kKeypadEnter, false, false, true}, A::kLeave, kTerminal},
    {{K::kL, false, true, false}, A::kRedraw, kTerminal},
    // The browser's reload and zoom.
    {{K::kF5}, A::kLeave, kPage},
    {{K::kF5, false, true, false}, A::kLeave, kPage},
    {{K::kF5, true, false, false}, A::kLeave, kPage},
    {{K::kR, false, true, false}, A::kLeave, kPage},
    {{K::kR, true, true, false}, A::kLeave, kPage},
    {{K::kEqual, false, true, false}, A::kLeave, kPage},
    {{K::kEqual, true, true, false}, A::kLeave, kPage},
    {{K::kMinus, false, true, false}, A::kLeave, kPage},
    {{K::kDigit0, false, true, false}, A::kLeave, kPage},
    {{K::kKeypadPlus, false, true, false}, A::kLeave, kPage},
    {{K::kKeypadMinus, false, true, false}, A::kLeave, kPage},
    {{K::kKeypad0, false, true, false}, A::kLeave, kPage},
};

}  // namespace

std::span<const HostKeyBinding> HostKeyBindings() { return kBindings; }

HostAction FindHostAction(HostKind host, PcKey key, KeyModifiers mods) {
  const uint8_t bit = static_cast<uint8_t>(host);
  for (const HostKeyBinding& row : kBindings) {
    const HostKeyChord& chord = row.chord;
    if ((row.hosts & bit) != 0 && chord.key == key && chord.shift == mods.shift &&
        chord.ctrl == mods.ctrl && chord.alt == mods.alt) {
      return row.action;
    }
  }
  return HostAction::kNone;
}

}  // namespace kalvendo::hosts
