// The terminal back end: the program in the terminal it was started from
// (over SSH, on a console, in a container). While the display is open the
// terminal is in raw mode on its alternate screen, key bytes are decoded
// into the window's PC codes (terminal_keys) and the picture is shown as
// sixel or kitty pixels, or as text and symbols (terminal_picture). The
// terminal gets its modes, its screen and its cursor back on every way out:
// CloseDisplay, a signal (also when the program is stuck: the signal watch's
// last hook), the terminal closing, and an uncaught exception.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "hosts/posix/posix_host.hpp"
#include "hosts/terminal/terminal_charset.hpp"
#include "hosts/terminal/terminal_keys.hpp"
#include "hosts/terminal/terminal_picture.hpp"
#include "pc/host.hpp"

namespace kalvendo::hosts {

// One TerminalHost at a time: while its display is open it owns the
// process's SIGINT, SIGTERM, SIGHUP and SIGWINCH handlers.
class TerminalHost : public PosixHost {
 public:
  TerminalHost() = default;
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Takes over the terminal when standard input and output both are one;
  // fails with the reason otherwise. Asks the terminal what it can show
  // (kitty graphics, sixel) and takes the best; a terminal that does not
  // answer within a second is judged by its name (TERM and the like, as
  // libchafa knows them). While open, SIGINT, SIGTERM and
  // SIGHUP become kQuit with status 128 + signal number, and the end of the
  // terminal (end of input, a failed write) kQuit with 128 + SIGHUP.
  bool OpenDisplay(int width, int height, std::string& why) override;
  // Gives the terminal back as it was. Harmless when nothing is open.
  void CloseDisplay() override;
  // Writes what changed since the last present.
  void Present(const pc::Frame& frame) override;
  // Sleeps in poll() until key bytes, a signal, a resize or the deadline;
  // a lone Esc is held kEscapeWaitMs for the rest of a sequence (longer
  // while the terminal's answer is on its way). A resize redraws the last
  // picture; it is never returned. Without an open display it gives kQuit
  // (status 0) at once.
  bool WaitEvent(int64_t deadline_ms, pc::HostEvent& event) override;

 private:
  void TakeSize();
  void Write(const std::string& bytes);
  void ReadKeys();
  // Decoded keys to the program, but for the host's own: Ctrl+Z, Ctrl+L.
  void TakeKeys(std::string_view bytes);
  void HandleWake();
  // Job control: the terminal given back and the process stopped; taken
  // again and redrawn whole when it goes on.
  void Suspend();
  void Retake();
  void Redraw();
  // A slow terminal (a serial line, a thin link) must not fall ever further
  // behind the blink: a frame is kept back while what was written before
  // has not reached the terminal, and the latest one written once it has.
  bool Behind();
  void WriteFrame();
  // Writes a frame's bytes, with a question about the terminal now and then.
  void Send(std::string& bytes);
  void TookAnswers();
  // How long bytes that may begin a sequence wait for its rest.
  int EscapeWaitMs();
  // Before the terminal is given back: the answer to a question still on
  // its way is read here, not by the shell.
  void AwaitAnswer();

  bool open_ = false;
  std::string enter_;  // what takes the terminal's screen
  bool job_control_ = false;
  std::unique_ptr<TerminalCharset> charset_;  // null: UTF-8
  int continues_handled_ = 0;
  bool lost_ = false;  // the terminal went away
  bool away_ = false;  // stopped or in the background: the terminal is the shell's
  std::unique_ptr<TerminalPicture> picture_;
  pc::KeptFrame last_;
  bool presented_ = false;
  TerminalKeyDecoder decoder_;
  int64_t escape_deadline_ms_ = 0;
  bool answers_ = false;     // the terminal answered at start, so it can be asked again
  int answers_seen_ = 0;     // of the decoder's
  int64_t asked_ms_ = -1;    // when the question on its way was asked; -1: none
  int64_t late_answer_until_ms_ = 0;  // the start's answer may still come until then
  int64_t answered_ms_ = 0;  // when the last answer came
  bool answered_quickly_ = false;   // the last answer came soon after its question
  size_t written_since_asked_ = 0;  // bytes written since the last question
  // Standard output is a pseudo-terminal, whose output queue always reads
  // as empty: not asked each frame.
  bool pseudo_terminal_ = false;
  bool kept_back_ = false;   // the latest frame is not written yet
  TargetArea unwritten_;     // of the picture, changed since the last frame written
};

}  // namespace kalvendo::hosts
