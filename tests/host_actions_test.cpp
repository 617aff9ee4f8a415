// The keys each host keeps for itself, as a person at each host meets them:
// the same chord can be the window's full screen, the terminal's own key
// and the browser's reload, and Ctrl+C stays the program's everywhere.
#include "hosts/common/host_actions.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace kalvendo::testing {
namespace {

using hosts::FindHostAction;
using hosts::HostAction;
using hosts::HostKeyBindings;
using hosts::HostKind;
using hosts::KeyModifiers;
using hosts::PcKey;

constexpr HostKind kHosts[] = {HostKind::kWindow, HostKind::kTerminal, HostKind::kPage,
                               HostKind::kWindows};

// Shift, Ctrl, Alt as bits 1, 2, 4; NumLock as 8.
KeyModifiers Mods(int bits) {
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}
constexpr int kShift = 1, kCtrl = 2, kAlt = 4, kNumLock = 8;

}  // namespace
}  // namespace kalvendo::testing

namespace kalvendo::hosts {
// How a failure names an action.
void PrintTo(HostAction action, std::ostream* out) {
  constexpr const char* kNames[] = {"none",  "full screen",   "screenshot", "copy",
                                    "paste", "paste primary", "redraw",     "leave"};
  *out << kNames[static_cast<int>(action)];
}
}  // namespace kalvendo::hosts

namespace kalvendo::testing {
namespace {

TEST(HostActionsTest, EachHostKeepsItsOwnKeys) {
  using A = HostAction;
  using K = PcKey;
  constexpr HostKind W = HostKind::kWindow, T = HostKind::kTerminal, P = HostKind::kPage,
                     D = HostKind::kWindows;
  const struct {
    HostKind host;
    PcKey key;
    int mods;
    HostAction action;
  } kCases[] = {
      // Alt+Enter: full screen where the host shows the picture itself, the
      // terminal's own key in a terminal; any other modifier held too.
      {W, K::kEnter, kAlt, A::kFullScreen},
      {W, K::kKeypadEnter, kAlt | kCtrl, A::kFullScreen},
      {W, K::kEnter, kAlt | kShift | kNumLock, A::kFullScreen},
      {P, K::kEnter, kAlt, A::kFullScreen},
      {D, K::kEnter, kAlt, A::kFullScreen},
      {T, K::kEnter, kAlt, A::kLeave},
      {T, K::kKeypadEnter, kAlt, A::kLeave},
      {W, K::kEnter, 0, A::kNone},
      {W, K::kF11, 0, A::kFullScreen},
      {W, K::kF11, kShift | kCtrl, A::kFullScreen},
      {P, K::kF11, 0, A::kFullScreen},
      {T, K::kF11, 0, A::kNone},
      // The screenshot on desktops; F5 is the browser's reload.
      {W, K::kPrintScreen, 0, A::kScreenshot},
      {W, K::kPrintScreen, kShift, A::kScreenshot},
      {D, K::kPrintScreen, 0, A::kScreenshot},
      {W, K::kF5, kCtrl, A::kScreenshot},
      {D, K::kF5, kCtrl, A::kScreenshot},
      {W, K::kF5, 0, A::kNone},
      {W, K::kF5, kCtrl | kShift, A::kNone},
      {P, K::kF5, 0, A::kLeave},
      {P, K::kF5, kCtrl, A::kLeave},
      {P, K::kPrintScreen, 0, A::kNone},
      {T, K::kF5, kCtrl, A::kNone},
      // The browser's zoom and reload stay the browser's.
      {P, K::kR, kCtrl, A::kLeave},
      {P, K::kMinus, kCtrl, A::kLeave},
      {P, K::kKeypadPlus, kCtrl, A::kLeave},
      {W, K::kR, kCtrl, A::kNone},
      {W, K::kMinus, kCtrl, A::kNone},
      // Copy and paste as terminals have them, and Ctrl+V; a terminal's
      // own copy and paste stay its own.
      {W, K::kInsert, kCtrl, A::kCopy},
      {W, K::kInsert, kCtrl | kShift, A::kCopy},
      {W, K::kC, kCtrl | kShift, A::kCopy},
      {P, K::kInsert, kCtrl, A::kCopy},
      {W, K::kInsert, kShift, A::kPaste},
      {W, K::kInsert, kShift | kAlt, A::kPaste},
      {W, K::kV, kCtrl | kShift, A::kPaste},
      {W, K::kV, kCtrl, A::kPaste},
      {P, K::kV, kCtrl, A::kPaste},
      {D, K::kV, kCtrl, A::kPaste},
      {W, K::kV, kCtrl | kAlt, A::kNone},
      {W, K::kInsert, 0, A::kNone},
      {T, K::kV, kCtrl, A::kNone},
      {T, K::kInsert, kShift, A::kNone},
      // Ctrl+L redraws the terminal; elsewhere it is the program's.
      {T, K::kL, kCtrl, A::kRedraw},
      {T, K::kL, kCtrl | kAlt, A::kNone},
      {W, K::kL, kCtrl, A::kNone},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FindHostAction(c.host, c.key, Mods(c.mods)), c.action)
        << "host " << static_cast<int>(c.host) << ", key " << static_cast<int>(c.key)
        << ", modifiers " << c.mods;
  }
}

TEST(HostActionsTest, CtrlCIsTheProgramsBreakOnEveryHost) {
  for (HostKind host : kHosts) {
    for (int mods : {kCtrl, kCtrl | kAlt, kCtrl | kNumLock}) {
      EXPECT_EQ(FindHostAction(host, PcKey::kC, Mods(mods)), HostAction::kNone)
          << "host " << static_cast<int>(host) << ", modifiers " << mods;
    }
  }
}

// The first row that fits wins: a chord two rows of one host fit with
// different actions would make a later row dead.
TEST(HostActionsTest, NoChordFitsTwoRowsOfAHostThatDisagree) {
  for (HostKind host : kHosts) {
    for (const hosts::HostKeyBinding& row : HostKeyBindings()) {
      if ((row.hosts & static_cast<uint8_t>(host)) == 0) continue;
      for (int mods = 0; mods < 8; ++mods) {
        const auto fits = [](hosts::Held wanted, bool held) {
          return wanted == hosts::Held::kAny || (wanted == hosts::Held::kYes) == held;
        };
        const KeyModifiers held = Mods(mods);
        if (!fits(row.chord.shift, held.shift) || !fits(row.chord.ctrl, held.ctrl) ||
            !fits(row.chord.alt, held.alt)) {
          continue;
        }
        EXPECT_EQ(FindHostAction(host, row.chord.key, held), row.action)
            << "host " << static_cast<int>(host) << ", key " << static_cast<int>(row.chord.key)
            << ", modifiers " << mods;
      }
    }
  }
}

}  // namespace
}  // namespace kalvendo::testing
