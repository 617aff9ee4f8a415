// Keeping what the window shows: PrintScreen's screenshot, Ctrl+Insert's
// copy of the screen's text (to the clipboard and the primary selection)
// and the pastes of Shift+Insert and the middle button, what went wrong said
// in the title for a few seconds. Under X11 the selections are our own
// (x11_selection.hpp); elsewhere SDL's clipboard serves.
#include <SDL.h>

#include <array>
#include <string>

#include "hosts/common/capture.hpp"
#include "hosts/common/console_text.hpp"
#include "hosts/window/sdl_host.hpp"
#include "hosts/window/x11_selection.hpp"
#include "text/cp866.hpp"

namespace kalvendo::hosts {

void SdlHost::ShowInTitle(const std::string& message) {
  SDL_SetWindowTitle(window_, (std::string(kTitle) + ": " + message).c_str());
  title_until_ms_ = NowMs() + kTitleMessageMs;
  // Full screen hides the title: the message shows on the screen instead.
  const bool fullscreen = Fullscreen();
  notice_ = fullscreen ? Utf8ToCp866(message) : std::string();
  if (fullscreen) Redraw();
}

void SdlHost::SaveScreen() {
  ShowInTitle(SaveShownPicture(shown_, width_, height_));
}

void SdlHost::CopyText() {
  const std::string text = ConsoleText(shown_console_);
  bool copied = false;
  if (selection_ != nullptr) {
    copied = selection_->Offer(text, true, x11_.InputTime());
    if (!copied) ShowInTitle("could not copy: another program kept the clipboard");
  } else {
    copied = SDL_SetClipboardText(text.c_str()) == 0;
    SDL_SetPrimarySelectionText(text.c_str());
    if (!copied) ShowInTitle(std::string("could not copy: ") + SDL_GetError());
  }
  if (copied) ShowInTitle("the screen's text is on the clipboard");
}

void SdlHost::PasteText(bool primary) {
  paste_primary_ = primary;
  if (selection_ != nullptr) {
    PasteOutcome outcome;
    std::string text;
    if (!selection_->StartRead(primary, x11_.InputTime(), NowMs(), outcome, text)) {
      FinishPaste(outcome, text);
    }
    return;
  }
  char* text = primary ? SDL_GetPrimarySelectionText() : SDL_GetClipboardText();
  if (text == nullptr) return;
  FinishPaste(PasteOutcome::kText, text);
  SDL_free(text);
}

void SdlHost::FinishPaste(PasteOutcome outcome, const std::string& text) {
  const std::string what = paste_primary_ ? "the selection" : "the clipboard";
  switch (outcome) {
    case PasteOutcome::kText:
      for (const pc::HostEvent& event : PastedKeys(text, pc::kMaxLineInput)) pending_.Push(event);
      break;
    case PasteOutcome::kNoOwner:
      break;
    case PasteOutcome::kNoText:
      ShowInTitle("nothing pasted: " + what + " holds no text");
      break;
    case PasteOutcome::kNoAnswer:
      ShowInTitle("nothing pasted: " + what + "'s owner did not answer");
      break;
  }
}

}  // namespace kalvendo::hosts
