// Which display the program runs on: the window where a window system is
// there; else the terminal it was started from, when standard input and
// output are both a terminal; else none, so the program stays in text mode
// and asks its start-up question there (as a piped or scripted run does).
#pragma once

#include "hosts/terminal/terminal_host.hpp"
#include "hosts/window/sdl_host.hpp"
#include "pc/host.hpp"

namespace kalvendo::hosts {

class HostChoice : public pc::Host {
 public:
  // Tries the window, then the terminal; each opening tries afresh.
  bool OpenDisplay(int width, int height, std::string& why) override;
  void CloseDisplay() override;
  void Present(const pc::Frame& frame) override { active_->Present(frame); }
  bool WaitEvent(int64_t deadline_ms, pc::HostEvent& event) override {
    return active_->WaitEvent(deadline_ms, event);
  }
  int64_t NowMs() override { return active_->NowMs(); }
  pc::HostDate Today() override { return active_->Today(); }
  uint32_t RandomSeed() override { return active_->RandomSeed(); }
  bool TerminalWrite(const std::string& utf8) override { return active_->TerminalWrite(utf8); }
  bool TerminalReadLine(std::string& utf8_line) override {
    return active_->TerminalReadLine(utf8_line);
  }

 private:
  SdlHost window_;
  TerminalHost terminal_;
  // The host with the open display; the window's while none is open.
  pc::Host* active_ = &window_;
};

}  // namespace kalvendo::hosts
