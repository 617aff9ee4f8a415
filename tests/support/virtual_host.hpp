// The back end for tests: keys from a script (each due at a time on a clock
// that moves only when the program waits), a fixed date, a fixed random
// seed, a terminal made of strings, and a display that can refuse to open.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "pc/host.hpp"

namespace kalvendo::platform {

class VirtualHost : public Host {
 public:
  VirtualHost();

  // Script. Keys are due at the clock's current script time, which Pause
  // moves on; so Key('a'); Pause(500); Key('b') makes 'b' arrive 500 ms
  // after 'a'. A waiting program gets the next due key, the clock jumping
  // forward to it. Once the script is empty, a wait that reaches kIdleLimitMs
  // past the last event gets kQuit with quit_status, so every run ends.
  static constexpr int64_t kIdleLimitMs = 5000;
  VirtualHost& Key(uint8_t code);
  // Each byte of cp866 as a key; "\r" is Enter.
  VirtualHost& Type(std::string_view cp866);
  // UTF-8 text typed as the code page 866 characters it names.
  VirtualHost& TypeUtf8(std::string_view utf8);
  VirtualHost& Extended(uint8_t scan_code);
  VirtualHost& CtrlBreak();
  VirtualHost& Quit(int status);
  VirtualHost& Pause(int64_t ms);

  // Terminal input for text mode, one line each; none left is end of input.
  VirtualHost& TerminalLine(std::string utf8);

  // Make OpenDisplay fail this many times first (-1: always).
  void RefuseDisplay(int times) { refusals_left_ = times; }
  void SetToday(HostDate date) { today_ = date; }
  void SetSeed(uint32_t seed) { seed_ = seed; }
  void SetQuitStatus(int status) { quit_status_ = status; }
  void FailTerminalWrites(bool fail) { fail_writes_ = fail; }
  // Called with every presented frame, at the clock time it is shown.
  void OnPresent(std::function<void(const Surface&, int64_t)> watcher) { on_present_ = std::move(watcher); }

  // What the test can look at.
  const std::string& TerminalOutput() const { return terminal_output_; }
  bool DisplayOpen() const { return display_open_; }
  int OpenAttempts() const { return open_attempts_; }
  int Presents() const { return presents_; }
  const Surface& LastPresented() const { return last_presented_; }
  const ConsoleGrid& LastConsole() const { return last_console_; }
  bool ScriptDone() const { return script_.empty(); }
  int64_t Now() const { return now_ms_; }

  bool OpenDisplay(int width, int height, std::string& why) override;
  void CloseDisplay() override;
  void Present(const Frame& frame) override;
  bool WaitEvent(int64_t deadline_ms, HostEvent& event) override;
  int64_t NowMs() override { return now_ms_; }
  HostDate Today() override { return today_; }
  uint32_t RandomSeed() override { return seed_; }
  bool TerminalWrite(const std::string& utf8) override;
  bool TerminalReadLine(std::string& utf8_line) override;

 private:
  struct Scripted {
    int64_t due_ms;
    HostEvent event;
  };
  VirtualHost& Push(HostEvent event);

  std::deque<Scripted> script_;
  std::deque<std::string> terminal_lines_;
  std::string terminal_output_;
  Surface last_presented_;
  ConsoleGrid last_console_;
  std::function<void(const Surface&, int64_t)> on_present_;
  HostDate today_{2026, 12, 22};
  uint32_t seed_ = 12345;
  int64_t now_ms_ = 0;
  int64_t script_time_ms_ = 0;
  int64_t last_event_ms_ = 0;
  int refusals_left_ = 0;
  int open_attempts_ = 0;
  int presents_ = 0;
  int quit_status_ = 0;
  bool display_open_ = false;
  bool fail_writes_ = false;
};

}  // namespace kalvendo::platform
