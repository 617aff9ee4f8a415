// The keys a host keeps for itself (full screen, screenshot, copy, paste,
// redraw) and the keys it leaves to its surroundings, for every host in one
// table: the program never sees these keys. Each host asks here instead of
// deciding by itself, so the hosts cannot drift apart; a host's exceptions
// (the terminal leaves copy, paste and Alt+Enter to its terminal, the page
// leaves reload and zoom to the browser) stand in the table too.
#pragma once

#include <cstdint>
#include <span>

#include "hosts/common/keymap.hpp"

namespace kalvendo::hosts {

enum class HostAction : uint8_t {
  kNone,          // not the host's: the key goes to the program
  kFullScreen,    // full screen and back
  kScreenshot,    // the picture saved as a PNG
  kCopy,          // the console's text to the clipboard
  kPaste,         // the clipboard's first line typed
  kPastePrimary,  // the primary selection's first line typed (the window's middle button)
  kRedraw,        // the whole screen drawn afresh
  kLeave,         // someone else's key (the terminal's, the browser's): the program gets nothing
};

// The hosts, as bits, so that one row of the table can serve several.
enum class HostKind : uint8_t {
  kWindow = 1,    // the SDL window on X11 or Wayland
  kTerminal = 2,  // a terminal, over SSH too
  kPage = 4,      // a browser's page
  kWindows = 8,   // the Win32 window
};

// What a row wants of a modifier: held, not held, or either way.
enum class Held : uint8_t { kNo, kYes, kAny };

// The key and its modifiers (NumLock never counts).
struct HostKeyChord {
  PcKey key;
  Held shift = Held::kNo;
  Held ctrl = Held::kNo;
  Held alt = Held::kNo;
};

struct HostKeyBinding {
  HostKeyChord chord;
  HostAction action;
  uint8_t hosts;  // HostKind bits
};

// The whole table, for a host that must state it elsewhere (the page's
// script gets it generated from here).
std::span<const HostKeyBinding> HostKeyBindings();

// What the host does with the key pressed with those modifiers: the first
// row for the host that the chord fits; kNone when the key is the program's.
HostAction FindHostAction(HostKind host, PcKey key, KeyModifiers mods);

}  // namespace kalvendo::hosts
