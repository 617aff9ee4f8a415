// Keeping what the Win32 window shows: the screenshot into the Pictures
// folder (named and written by hosts/common/capture), Ctrl+Insert's copy of
// the screen's text and the paste of the clipboard's first line, both as
// CF_UNICODETEXT, and what came of them said in the title for a few seconds
// (and, in full screen, on the screen), as the X11 window says it.
#include <string>

#include "hosts/common/capture.hpp"
#include "hosts/common/console_text.hpp"
#include "hosts/windows/win32_host.hpp"
#include "text/cp866.hpp"
#include "text/utf16.hpp"

namespace kalvendo::hosts {

void Win32Host::ShowInTitle(const std::string& message) {
  SetWindowTextW(window_, Utf8ToWide("Kalvendo: " + message).c_str());
  title_until_ms_ = NowMs() + kTitleMessageMs;
  // Full screen hides the title: the message shows on the screen instead.
  notice_ = fullscreen_ ? Utf8ToCp866(message) : std::string();
  if (fullscreen_) Redraw();
}

void Win32Host::SaveScreen() {
  ShowInTitle(SaveShownPicture(shown_, width_, height_));
}

// Windows' text has "\r\n" between lines.
void Win32Host::CopyText() {
  std::string text;
  for (const char c : ConsoleText(shown_console_)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  const std::u16string wide = Utf8ToUtf16(text);
  const size_t bytes = (wide.size() + 1) * sizeof(char16_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) {
    ShowInTitle("could not copy: out of memory");
    return;
  }
  auto* target = static_cast<char16_t*>(GlobalLock(memory));
  wide.copy(target, wide.size());
  target[wide.size()] = u'\0';
  GlobalUnlock(memory);
  if (!OpenClipboard(window_)) {
    GlobalFree(memory);
    ShowInTitle("could not copy: another program kept the clipboard");
    return;
  }
  EmptyClipboard();
  const bool copied = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  CloseClipboard();
  if (!copied) {
    GlobalFree(memory);
    ShowInTitle("could not copy: the clipboard took no text");
    return;
  }
  ShowInTitle("the screen's text is on the clipboard");
}

void Win32Host::PasteText() {
  if (!OpenClipboard(window_)) {
    ShowInTitle("nothing pasted: another program kept the clipboard");
    return;
  }
  std::string text;
  bool has_text = false;
  const bool has_any = CountClipboardFormats() > 0;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT); data != nullptr) {
    if (const auto* wide = static_cast<const char16_t*>(GlobalLock(data)); wide != nullptr) {
      // At most what the clipboard's block holds, should it lack its end.
      const size_t units = GlobalSize(data) / sizeof(char16_t);
      size_t length = 0;
      while (length < units && wide[length] != u'\0') ++length;
      text = Utf16ToUtf8(std::u16string_view(wide, length));
      has_text = true;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  if (has_text) {
    pending_.Push(PastedKeys(text, pc::kMaxLineInput));
  } else if (has_any) {
    ShowInTitle("nothing pasted: the clipboard holds no text");
  }
}

}  // namespace kalvendo::hosts
