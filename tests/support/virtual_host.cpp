// Scripted host for tests.
#include "support/virtual_host.hpp"

#include "text/cp866.hpp"

namespace kalvendo::platform {

VirtualHost::VirtualHost() : last_presented_(1, 1) {}

VirtualHost& VirtualHost::Push(HostEvent event) {
  script_.push_back({script_time_ms_, event});
  return *this;
}

VirtualHost& VirtualHost::Key(uint8_t code) { return Push({EventKind::kKey, code, false, 0}); }

VirtualHost& VirtualHost::Type(std::string_view cp866) {
  for (char c : cp866) Key(static_cast<uint8_t>(c));
  return *this;
}

VirtualHost& VirtualHost::TypeUtf8(std::string_view utf8) { return Type(Utf8ToCp866(utf8)); }

VirtualHost& VirtualHost::Extended(uint8_t scan_code) {
  return Push({EventKind::kKey, scan_code, true, 0});
}

VirtualHost& VirtualHost::CtrlBreak() { return Push({EventKind::kCtrlBreak, 0, false, 0}); }

VirtualHost& VirtualHost::Quit(int status) { return Push({EventKind::kQuit, 0, false, status}); }

VirtualHost& VirtualHost::Pause(int64_t ms) {
  script_time_ms_ += ms;
  return *this;
}

VirtualHost& VirtualHost::TerminalLine(std::string utf8) {
  terminal_lines_.push_back(std::move(utf8));
  return *this;
}

bool VirtualHost::OpenDisplay(int width, int height, std::string& why) {
  ++open_attempts_;
  if (refusals_left_ != 0) {
    if (refusals_left_ > 0) --refusals_left_;
    why = "no display (refused by the test)";
    return false;
  }
  display_open_ = true;
  last_presented_ = Surface(width, height);
  return true;
}

void VirtualHost::CloseDisplay() { display_open_ = false; }

void VirtualHost::Present(const Frame& frame) {
  ++presents_;
  last_presented_ = frame.surface;
  last_console_ = frame.console;
  if (on_present_) on_present_(frame.surface, now_ms_);
}

bool VirtualHost::WaitEvent(int64_t deadline_ms, HostEvent& event) {
  if (!script_.empty() && script_.front().due_ms <= deadline_ms) {
    if (script_.front().due_ms > now_ms_) now_ms_ = script_.front().due_ms;
    event = script_.front().event;
    script_.pop_front();
    last_event_ms_ = now_ms_;
    return true;
  }
  if (script_.empty()) {
    // The script ran out: after a while of nothing, end the run rather than
    // wait for a key that never comes.
    const int64_t give_up_ms = last_event_ms_ + kIdleLimitMs;
    if (deadline_ms >= give_up_ms) {
      if (give_up_ms > now_ms_) now_ms_ = give_up_ms;
      event = {EventKind::kQuit, 0, false, quit_status_};
      return true;
    }
  }
  if (deadline_ms > now_ms_) now_ms_ = deadline_ms;
  return false;
}

bool VirtualHost::TerminalWrite(const std::string& utf8) {
  if (fail_writes_) return false;
  terminal_output_ += utf8;
  return true;
}

bool VirtualHost::TerminalReadLine(std::string& utf8_line) {
  if (terminal_lines_.empty()) return false;
  utf8_line = std::move(terminal_lines_.front());
  terminal_lines_.pop_front();
  return true;
}

}  // namespace kalvendo::platform
