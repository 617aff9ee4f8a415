// A back end with no display and no keyboard: keys come from a script, each
// due at a time on a clock that moves only when the program waits; the date
// and the random seed are fixed by its owner; the terminal is made of
// strings; the last frame shown is kept. So a run on it is the same on every
// machine, which is what the report's picture and the tests want.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "pc/host.hpp"

namespace kalvendo::hosts {

class ScriptHost : public pc::Host {
 public:
  explicit ScriptHost(pc::HostDate today, uint32_t seed = 12345);

  // Script. Keys are due at the clock's current script time, which Pause
  // moves on; so Key('a'); Pause(500); Key('b') makes 'b' arrive 500 ms
  // after 'a'. A waiting program gets the next due key, the clock jumping
  // forward to it. Once the script is empty, a wait that reaches kIdleLimitMs
  // past the last event gets kQuit with quit_status, so every run ends.
  static constexpr int64_t kIdleLimitMs = 5000;
  ScriptHost& Key(uint8_t code);
  // Each byte of cp866 as a key; "\r" is Enter.
  ScriptHost& Type(std::string_view cp866);
  // UTF-8 text typed as the code page 866 characters it names.
  ScriptHost& TypeUtf8(std::string_view utf8);
  ScriptHost& Extended(uint8_t scan_code);
  ScriptHost& CtrlBreak();
  ScriptHost& Quit(int status);
  ScriptHost& Pause(int64_t ms);

  // Terminal input for text mode, one line each; none left is end of input.
  ScriptHost& TerminalLine(std::string utf8);

  void SetToday(pc::HostDate date) { today_ = date; }
  void SetSeed(uint32_t seed) { seed_ = seed; }
  void SetQuitStatus(int status) { quit_status_ = status; }

  const std::string& TerminalOutput() const { return terminal_output_; }
  bool DisplayOpen() const { return display_open_; }
  // The last frame shown: the picture and the console's grid.
  const pc::Surface& LastPresented() const { return last_presented_; }
  const pc::ConsoleGrid& LastConsole() const { return last_console_; }
  bool ScriptDone() const { return script_.empty(); }
  int64_t Now() const { return now_ms_; }

  bool OpenDisplay(int width, int height, std::string& why) override;
  void CloseDisplay() override;
  void Present(const pc::Frame& frame) override;
  bool WaitEvent(int64_t deadline_ms, pc::HostEvent& event) override;
  int64_t NowMs() override { return now_ms_; }
  pc::HostDate Today() override { return today_; }
  uint32_t RandomSeed() override { return seed_; }
  bool TerminalWrite(const std::string& utf8) override;
  bool TerminalReadLine(std::string& utf8_line) override;

 private:
  struct Scripted {
    int64_t due_ms;
    pc::HostEvent event;
  };
  ScriptHost& Push(pc::HostEvent event);

  std::deque<Scripted> script_;
  std::deque<std::string> terminal_lines_;
  std::string terminal_output_;
  pc::Surface last_presented_;
  pc::ConsoleGrid last_console_;
  pc::HostDate today_;
  uint32_t seed_;
  int64_t now_ms_ = 0;
  int64_t script_time_ms_ = 0;
  int64_t last_event_ms_ = 0;
  int quit_status_ = 0;
  bool display_open_ = false;
};

}  // namespace kalvendo::hosts
