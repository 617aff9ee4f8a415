// The window's keys: SDL's key-down and text events turned into PC codes
// through the shared key map, after the window's own keys (full screen,
// screenshot, copy and paste, as the hosts' table has them) are taken out.
#include <SDL.h>

#include <string_view>
#include <utility>

#include "hosts/common/host_actions.hpp"
#include "hosts/common/keymap.hpp"
#include "hosts/window/sdl_host.hpp"
#include "text/utf8.hpp"

namespace kalvendo::hosts {

namespace {

// SDL's scancodes of the keys that give codes of their own.
constexpr std::pair<SDL_Scancode, PcKey> kSdlKeys[] = {
    {SDL_SCANCODE_F1, PcKey::kF1},
    {SDL_SCANCODE_F2, PcKey::kF2},
    {SDL_SCANCODE_F3, PcKey::kF3},
    {SDL_SCANCODE_F4, PcKey::kF4},
    {SDL_SCANCODE_F5, PcKey::kF5},
    {SDL_SCANCODE_F6, PcKey::kF6},
    {SDL_SCANCODE_F7, PcKey::kF7},
    {SDL_SCANCODE_F8, PcKey::kF8},
    {SDL_SCANCODE_F9, PcKey::kF9},
    {SDL_SCANCODE_F10, PcKey::kF10},
    {SDL_SCANCODE_F11, PcKey::kF11},
    {SDL_SCANCODE_F12, PcKey::kF12},
    {SDL_SCANCODE_HOME, PcKey::kHome},
    {SDL_SCANCODE_UP, PcKey::kUp},
    {SDL_SCANCODE_PAGEUP, PcKey::kPageUp},
    {SDL_SCANCODE_LEFT, PcKey::kLeft},
    {SDL_SCANCODE_RIGHT, PcKey::kRight},
    {SDL_SCANCODE_END, PcKey::kEnd},
    {SDL_SCANCODE_DOWN, PcKey::kDown},
    {SDL_SCANCODE_PAGEDOWN, PcKey::kPageDown},
    {SDL_SCANCODE_INSERT, PcKey::kInsert},
    {SDL_SCANCODE_DELETE, PcKey::kDelete},
    {SDL_SCANCODE_RETURN, PcKey::kEnter},
    {SDL_SCANCODE_RETURN2, PcKey::kEnter},
    {SDL_SCANCODE_KP_ENTER, PcKey::kKeypadEnter},
    {SDL_SCANCODE_ESCAPE, PcKey::kEscape},
    {SDL_SCANCODE_BACKSPACE, PcKey::kBackspace},
    {SDL_SCANCODE_TAB, PcKey::kTab},
    {SDL_SCANCODE_PAUSE, PcKey::kPause},
    {SDL_SCANCODE_KP_0, PcKey::kKeypad0},
    {SDL_SCANCODE_KP_1, PcKey::kKeypad1},
    {SDL_SCANCODE_KP_2, PcKey::kKeypad2},
    {SDL_SCANCODE_KP_3, PcKey::kKeypad3},
    {SDL_SCANCODE_KP_4, PcKey::kKeypad4},
    {SDL_SCANCODE_KP_5, PcKey::kKeypad5},
    {SDL_SCANCODE_KP_6, PcKey::kKeypad6},
    {SDL_SCANCODE_KP_7, PcKey::kKeypad7},
    {SDL_SCANCODE_KP_8, PcKey::kKeypad8},
    {SDL_SCANCODE_KP_9, PcKey::kKeypad9},
    {SDL_SCANCODE_KP_PERIOD, PcKey::kKeypadPeriod},
};

// Keys that only a host acts on: by their position, after the letters, so a
// layout's letter there stays a letter.
constexpr std::pair<SDL_Scancode, PcKey> kHostOnlyKeys[] = {
    {SDL_SCANCODE_PRINTSCREEN, PcKey::kPrintScreen},
    {SDL_SCANCODE_MINUS, PcKey::kMinus},
    {SDL_SCANCODE_EQUALS, PcKey::kEqual},
    {SDL_SCANCODE_0, PcKey::kDigit0},
    {SDL_SCANCODE_KP_PLUS, PcKey::kKeypadPlus},
    {SDL_SCANCODE_KP_MINUS, PcKey::kKeypadMinus},
};

// The PC key of an SDL key: letters by the layout's character where it is a
// Latin letter, else by the key's position (a Russian layout gives Cyrillic).
PcKey ToPcKey(const SDL_Keysym& keysym) {
  if (keysym.sym == SDLK_PAUSE) return PcKey::kPause;
  for (const auto& [scancode, key] : kSdlKeys) {
    if (scancode == keysym.scancode) return key;
  }
  if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
    return LetterKey(static_cast<char>('a' + (keysym.sym - SDLK_a)));
  }
  for (const auto& [scancode, key] : kHostOnlyKeys) {
    if (scancode == keysym.scancode) return key;
  }
  if (keysym.scancode >= SDL_SCANCODE_A && keysym.scancode <= SDL_SCANCODE_Z) {
    return LetterKey(static_cast<char>('a' + (keysym.scancode - SDL_SCANCODE_A)));
  }
  return PcKey::kNone;
}

char32_t LowerLetter(char32_t cp) {
  if (cp >= U'A' && cp <= U'Z') return cp + 0x20;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
  if (cp == 0x401) return 0x451;
  return cp;
}

// True when the text is just the key's own character, as X11 leaks it for
// Alt+key; AltGr gives some other character instead.
bool IsOwnCharacter(std::string_view utf8, SDL_Keycode sym) {
  const std::u32string text = DecodeUtf8(utf8);
  return text.size() == 1 && LowerLetter(text[0]) == LowerLetter(static_cast<char32_t>(sym));
}

}  // namespace

bool SdlHost::FollowingText(std::string& utf8) {
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 ||
      next.type != SDL_TEXTINPUT) {
    return false;
  }
  utf8 = next.text.text;
  return true;
}

void SdlHost::DropFollowingText() {
  std::string ignored;
  SDL_Event next;
  // The text event is then the first in the queue, so this takes exactly it.
  if (FollowingText(ignored)) SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
}

// A key-down gives a code only where the text event cannot: control keys,
// extended keys, Ctrl and Alt combinations. Characters come from the text
// event, which is then dropped after those so nothing arrives twice.
void SdlHost::HandleKeyDown(const SDL_KeyboardEvent& key) {
  const SDL_Keysym& keysym = key.keysym;
  const KeyModifiers mods{(keysym.mod & KMOD_SHIFT) != 0, (keysym.mod & KMOD_CTRL) != 0,
                          (keysym.mod & KMOD_ALT) != 0, (keysym.mod & KMOD_NUM) != 0};
  const bool left_alt = (keysym.mod & KMOD_LALT) != 0;
  const PcKey pc_key = ToPcKey(keysym);

  // The window's own keys: the program never sees them.
  const HostAction action = FindHostAction(HostKind::kWindow, pc_key, mods);
  if (action != HostAction::kNone) {
    // A held key acts once; a fast press after a release is a new press.
    if (key.repeat == 0 || x11_.PressAfterRelease()) {
      switch (action) {
        case HostAction::kFullScreen:
          ToggleFullscreen();
          break;
        case HostAction::kScreenshot:
          SaveScreen();
          break;
        case HostAction::kCopy:
          CopyText();
          break;
        case HostAction::kPaste:
        case HostAction::kPastePrimary:
          PasteText(action == HostAction::kPastePrimary);
          break;
        default:
          break;
      }
    }
    DropFollowingText();
    return;
  }
  const bool letter = pc_key >= PcKey::kA && pc_key <= PcKey::kZ;
  if (letter && mods.alt && !left_alt && !mods.ctrl) {
    // Right Alt alone may be AltGr typing a character of its own: let it be.
    std::string text;
    if (FollowingText(text) && !IsOwnCharacter(text, keysym.sym)) return;
  }
  pc::HostEvent event;
  const bool gives_code = KeyDownEvent(pc_key, mods, event);
  if (gives_code) pending_.Push(event);
  // Under Ctrl or Alt a PC types no character, whatever X11 makes of it.
  if (gives_code || mods.ctrl || left_alt) DropFollowingText();
}

void SdlHost::HandleText(const char* utf8) {
  std::vector<pc::HostEvent> keys;
  TextKeys(utf8, keys);
  for (const pc::HostEvent& event : keys) pending_.Push(event);
}

}  // namespace kalvendo::hosts
