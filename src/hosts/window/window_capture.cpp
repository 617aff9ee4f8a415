// Keeping what the window shows: PrintScreen's screenshot, Ctrl+Insert's
// copy of the screen's text and Shift+Insert's paste, each said in the
// title for a few seconds.
#include <SDL.h>

#include <ctime>
#include <string>

#include "hosts/common/capture.hpp"
#include "hosts/window/sdl_host.hpp"

namespace kalvendo::platform {

void SdlHost::ShowInTitle(const std::string& message) {
  SDL_SetWindowTitle(window_, (std::string(kTitle) + ": " + message).c_str());
  title_until_ms_ = NowMs() + kTitleMessageMs;
}

void SdlHost::SaveScreen() {
  Surface picture(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) picture.Set(x, y, shown_[static_cast<size_t>(y) * width_ + x]);
  std::string path, why;
  if (SaveScreenshot(picture, PicturesDirectory(), std::time(nullptr), path, why)) {
    ShowInTitle("saved " + path);
  } else {
    ShowInTitle("could not save the screenshot: " + why);
  }
}

void SdlHost::CopyText() {
  if (SDL_SetClipboardText(ConsoleText(shown_console_).c_str()) == 0) {
    ShowInTitle("the screen's text is on the clipboard");
  } else {
    ShowInTitle(std::string("could not copy: ") + SDL_GetError());
  }
}

void SdlHost::PasteText() {
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return;
  for (const HostEvent& event : PastedKeys(text, kMaxLineInput)) pending_.Push(event);
  SDL_free(text);
}

}  // namespace kalvendo::platform
