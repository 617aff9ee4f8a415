// The Win32 window's keys: a key-down named as a PcKey from its virtual-key
// code, the window's own keys taken out through the shared host-action
// table, the rest turned into PC codes by the shared key map; typed
// characters come as WM_CHAR (whatever the layout makes of the key, so a
// Russian layout types Cyrillic) and go through TextKeys.
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/host_actions.hpp"
#include "hosts/common/keymap.hpp"
#include "hosts/windows/win32_host.hpp"

namespace kalvendo::hosts {

namespace {

// The virtual keys that give codes of their own, where Windows sends them
// with the extended flag: the grey cursor block and Enter beside the keypad.
constexpr std::pair<UINT, PcKey> kExtendedKeys[] = {
    {VK_HOME, PcKey::kHome},          {VK_UP, PcKey::kUp},
    {VK_PRIOR, PcKey::kPageUp},       {VK_LEFT, PcKey::kLeft},
    {VK_RIGHT, PcKey::kRight},        {VK_END, PcKey::kEnd},
    {VK_DOWN, PcKey::kDown},          {VK_NEXT, PcKey::kPageDown},
    {VK_INSERT, PcKey::kInsert},      {VK_DELETE, PcKey::kDelete},
    {VK_RETURN, PcKey::kKeypadEnter},
};

// The same virtual keys without the flag come from the keypad with NumLock
// off (or Shift held); and the keys that are the same either way.
constexpr std::pair<UINT, PcKey> kKeys[] = {
    {VK_HOME, PcKey::kKeypad7},
    {VK_UP, PcKey::kKeypad8},
    {VK_PRIOR, PcKey::kKeypad9},
    {VK_LEFT, PcKey::kKeypad4},
    {VK_CLEAR, PcKey::kKeypad5},
    {VK_RIGHT, PcKey::kKeypad6},
    {VK_END, PcKey::kKeypad1},
    {VK_DOWN, PcKey::kKeypad2},
    {VK_NEXT, PcKey::kKeypad3},
    {VK_INSERT, PcKey::kKeypad0},
    {VK_DELETE, PcKey::kKeypadPeriod},
    {VK_NUMPAD0, PcKey::kKeypad0},
    {VK_NUMPAD1, PcKey::kKeypad1},
    {VK_NUMPAD2, PcKey::kKeypad2},
    {VK_NUMPAD3, PcKey::kKeypad3},
    {VK_NUMPAD4, PcKey::kKeypad4},
    {VK_NUMPAD5, PcKey::kKeypad5},
    {VK_NUMPAD6, PcKey::kKeypad6},
    {VK_NUMPAD7, PcKey::kKeypad7},
    {VK_NUMPAD8, PcKey::kKeypad8},
    {VK_NUMPAD9, PcKey::kKeypad9},
    {VK_DECIMAL, PcKey::kKeypadPeriod},
    {VK_ADD, PcKey::kKeypadPlus},
    {VK_SUBTRACT, PcKey::kKeypadMinus},
    {VK_F1, PcKey::kF1},
    {VK_F2, PcKey::kF2},
    {VK_F3, PcKey::kF3},
    {VK_F4, PcKey::kF4},
    {VK_F5, PcKey::kF5},
    {VK_F6, PcKey::kF6},
    {VK_F7, PcKey::kF7},
    {VK_F8, PcKey::kF8},
    {VK_F9, PcKey::kF9},
    {VK_F10, PcKey::kF10},
    {VK_F11, PcKey::kF11},
    {VK_F12, PcKey::kF12},
    {VK_RETURN, PcKey::kEnter},
    {VK_ESCAPE, PcKey::kEscape},
    {VK_BACK, PcKey::kBackspace},
    {VK_TAB, PcKey::kTab},
    {VK_PAUSE, PcKey::kPause},
    {VK_CANCEL, PcKey::kPause},
    {VK_SNAPSHOT, PcKey::kPrintScreen},
    {VK_OEM_MINUS, PcKey::kMinus},
    {VK_OEM_PLUS, PcKey::kEqual},
    {'0', PcKey::kDigit0},
};

// The keypad keys that NumLock turns into the cursor block without the
// extended flag: the key map must see them with NumLock off.
bool FromKeypadCursorBlock(UINT vk, bool extended) {
  if (extended) return false;
  for (const UINT cursor : {VK_HOME, VK_UP, VK_PRIOR, VK_LEFT, VK_CLEAR, VK_RIGHT, VK_END, VK_DOWN,
                            VK_NEXT, VK_INSERT, VK_DELETE}) {
    if (vk == cursor) return true;
  }
  return false;
}

// Letters by their virtual key, which a Cyrillic layout leaves Latin (its
// С key is VK 'C'), so Ctrl+C is the break whatever the layout types.
PcKey ToPcKey(UINT vk, bool extended) {
  if (extended) {
    for (const auto& [key_vk, key] : kExtendedKeys) {
      if (key_vk == vk) return key;
    }
  }
  for (const auto& [key_vk, key] : kKeys) {
    if (key_vk == vk) return key;
  }
  if (vk >= 'A' && vk <= 'Z') return LetterKey(static_cast<char>('a' + (vk - 'A')));
  return PcKey::kNone;
}

bool KeyHeld(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

bool Win32Host::HandleKeyDown(const MSG& message) {
  const UINT vk = static_cast<UINT>(message.wParam);
  const auto lparam = static_cast<uint32_t>(message.lParam);
  const bool extended = (lparam & (1u << 24)) != 0;
  const bool repeat = (lparam & (1u << 30)) != 0;
  // Typing hides the pointer over the window; moving it shows it again.
  if (!pointer_hidden_) {
    pointer_hidden_ = true;
    SetCursor(nullptr);
  }
  const bool right_alt = KeyHeld(VK_RMENU);
  KeyModifiers mods{KeyHeld(VK_SHIFT), KeyHeld(VK_CONTROL), KeyHeld(VK_MENU),
                    (GetKeyState(VK_NUMLOCK) & 1) != 0};
  // AltGr is Ctrl and right Alt together on Windows; it types the layout's
  // third-level characters and is no Ctrl+Alt chord.
  const bool alt_gr = right_alt && mods.ctrl;
  const PcKey pc_key = ToPcKey(vk, extended);
  if (FromKeypadCursorBlock(vk, extended)) mods.num_lock = false;

  switch (FindHostAction(HostKind::kWindows, pc_key, mods)) {
    case HostAction::kFullScreen:
      if (!repeat) ToggleFullscreen();
      return true;
    case HostAction::kScreenshot:
      if (pc_key == PcKey::kPrintScreen) print_screen_down_ = true;
      if (!repeat) SaveScreen();
      return true;
    case HostAction::kCopy:
      if (!repeat) CopyText();
      return true;
    case HostAction::kPaste:
    case HostAction::kPastePrimary:
      if (!repeat) PasteText();
      return true;
    default:
      break;
  }
  // Alt+F4 closes the window, as everywhere on Windows (and as a window
  // manager does on X11 before the program sees the key).
  if (pc_key == PcKey::kF4 && mods.alt && !mods.ctrl && !mods.shift) return false;
  if (alt_gr) return false;
  pc::HostEvent event;
  const bool gives_code = KeyDownEvent(pc_key, mods, event);
  if (gives_code) pending_.Push(event);
  // Under Ctrl or Alt a PC types no character, whatever the layout makes of it.
  return gives_code || mods.ctrl || mods.alt;
}

void Win32Host::HandleChar(wchar_t unit) {
  const std::string utf8 = typed_.Take(static_cast<char16_t>(unit));
  if (utf8.empty()) return;
  std::vector<pc::HostEvent> keys;
  TextKeys(utf8, keys);
  pending_.Push(keys);
}

}  // namespace kalvendo::hosts
