// Drives SdlHost the way the program does, for sdl_host_smoke.sh: opens the
// window, shows a fixed asymmetric picture, then prints every event it gets
// ("key N", "ext N", "break", "quit N") until a quit, whose status it exits
// with. Without a display it prints "no display: <reason>" and exits 0.
#include <string>
#include <vector>

#include "hosts/window/sdl_host.hpp"
#include "text/strings.hpp"

using kalvendo::NumberText;
using namespace kalvendo;
using namespace kalvendo::hosts;

int main() {
  SdlHost host;
  std::string why;
  if (!host.OpenDisplay(pc::kScreenWidth, pc::kScreenHeight, why)) {
    host.TerminalWrite("no display: " + why + "\n");
    return 0;
  }
  // Sixteen 40-pixel bars in palette order, and a white marker in the top
  // left corner of the black bar: a flip or a shift of either axis shows.
  pc::Surface picture;
  for (int colour = 0; colour < 16; ++colour) {
    picture.FillRect(colour * 40, 0, colour * 40 + 39, pc::kScreenHeight - 1,
                     static_cast<uint8_t>(colour));
  }
  picture.FillRect(0, 0, 19, 9, 15);
  const pc::ConsoleGrid console;
  const std::vector<pc::DrawnText> texts;
  host.Present(pc::Frame{picture, console, texts});
  host.TerminalWrite("ready\n");
  for (;;) {
    pc::HostEvent event;
    if (!host.WaitEvent(pc::kForever, event)) continue;
    switch (event.kind) {
      case pc::EventKind::kKey:
        host.TerminalWrite((event.extended ? "ext " : "key ") + NumberText(event.code) + "\n");
        break;
      case pc::EventKind::kCtrlBreak:
        host.TerminalWrite("break\n");
        break;
      case pc::EventKind::kQuit:
        host.TerminalWrite("quit " + NumberText(event.status) + "\n");
        host.CloseDisplay();
        return event.status;
    }
  }
}
