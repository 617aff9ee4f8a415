// The scripted back end.
#include "hosts/script/script_host.hpp"

#include "text/cp866.hpp"

namespace kalvendo::hosts {

// Replays scripted input against a simulated clock and records what the program shows and writes.
// The chained script calls stamp each event with script_time_ms_ and queue it, while WaitEvent
// takes events from the front and moves now_ms_, a separate clock. Terminal lines have a queue of
// their own, without times.
ScriptHost::ScriptHost(pc::HostDate today, uint32_t seed)
    : last_presented_(1, 1), today_(today), seed_(seed) {}

ScriptHost& ScriptHost::Push(pc::HostEvent event) {
  script_.push_back({script_time_ms_, event});
  return *this;
}

ScriptHost& ScriptHost::Key(uint8_t code) { return Push({pc::EventKind::kKey, code, false, 0}); }

ScriptHost& ScriptHost::Type(std::string_view cp866) {
  for (char c : cp866) Key(static_cast<uint8_t>(c));
  return *this;
}

ScriptHost& ScriptHost::TypeUtf8(std::string_view utf8) { return Type(Utf8ToCp866(utf8)); }

ScriptHost& ScriptHost::Extended(uint8_t scan_code) {
  return Push({pc::EventKind::kKey, scan_code, true, 0});
}

ScriptHost& ScriptHost::CtrlBreak() { return Push({pc::EventKind::kCtrlBreak, 0, false, 0}); }

ScriptHost& ScriptHost::Quit(int status) { return Push({pc::EventKind::kQuit, 0, false, status}); }

// Moves only the script's clock, so it affects events added afterwards; those already queued keep
// their times.
ScriptHost& ScriptHost::Pause(int64_t ms) {
  script_time_ms_ += ms;
  return *this;
}

ScriptHost& ScriptHost::TerminalLine(std::string utf8) {
  terminal_lines_.push_back(std::move(utf8));
  return *this;
}

bool ScriptHost::OpenDisplay(int width, int height, std::string&) {
  display_open_ = true;
  last_presented_ = pc::Surface(width, height);
  return true;
}

void ScriptHost::CloseDisplay() { display_open_ = false; }

void ScriptHost::Present(const pc::Frame& frame) {
  last_presented_ = frame.surface;
  last_console_ = frame.console;
}

// With 'a' due at 0 and 'b' at 500, a wait until 300 after 'a' returns false with the clock at
// 300; a next wait until 1000 returns 'b' at 500.
bool ScriptHost::WaitEvent(int64_t deadline_ms, pc::HostEvent& event) {
  if (!script_.empty() && script_.front().due_ms <= deadline_ms) {
    // An overdue event is delivered at the present time, so the clock never runs backwards.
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
    // After a last event at 500, a wait reaching 5500 gets the quit; a shorter one simply times
    // out below. last_event_ms_ stays as it is, so later waits past that point get the quit again.
    if (deadline_ms >= give_up_ms) {
      if (give_up_ms > now_ms_) now_ms_ = give_up_ms;
      event = {pc::EventKind::kQuit, 0, false, quit_status_};
      return true;
    }
  }
  if (deadline_ms > now_ms_) now_ms_ = deadline_ms;
  return false;
}

bool ScriptHost::TerminalWrite(const std::string& utf8) {
  terminal_output_ += utf8;
  return true;
}

bool ScriptHost::TerminalReadLine(std::string& utf8_line) {
  if (terminal_lines_.empty()) return false;
  utf8_line = std::move(terminal_lines_.front());
  terminal_lines_.pop_front();
  return true;
}

}  // namespace kalvendo::hosts
