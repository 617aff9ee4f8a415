// Drives SdlHost the way the program does, for sdl_host_smoke.sh: opens the
// window, shows a fixed asymmetric picture, then prints every event it gets
// ("key N", "ext N", "break", "quit N") until a quit, whose status it exits
// with. Without a display it prints "no display: <reason>" and exits 0.
#include <string>
#include <vector>

#include "hosts/window/sdl_host.hpp"
#include "text/strings.hpp"

using kalvendo::NumberText;
using namespace kalvendo::platform;

int main() {
  SdlHost host;
  std::string why;
  if (!host.OpenDisplay(kScreenWidth, kScreenHeight, why)) {
    host.TerminalWrite("no display: " + why + "\n");
    return 0;
  }
  // Sixteen 40-pixel bars in palette order, and a white marker in the top
  // left corner of the black bar: a flip or a shift of either axis shows.
  Surface picture;
  for (int colour = 0; colour < 16; ++colour) {
    picture.FillRect(colour * 40, 0, colour * 40 + 39, kScreenHeight - 1,
                     static_cast<uint8_t>(colour));
  }
  picture.FillRect(0, 0, 19, 9, 15);
  const ConsoleGrid console;
  const std::vector<DrawnText> texts;
  host.Present(Frame{picture, console, texts});
  host.TerminalWrite("ready\n");
  for (;;) {
    HostEvent event;
    if (!host.WaitEvent(kForever, event)) continue;
    switch (event.kind) {
      case EventKind::kKey:
        host.TerminalWrite((event.extended ? "ext " : "key ") + NumberText(event.code) + "\n");
        break;
      case EventKind::kCtrlBreak:
        host.TerminalWrite("break\n");
        break;
      case EventKind::kQuit:
        host.TerminalWrite("quit " + NumberText(event.status) + "\n");
        host.CloseDisplay();
        return event.status;
    }
  }
}
