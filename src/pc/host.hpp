// What a display back end provides to the platform layers: the window, key
// events, the clock, today's date, a random seed and the terminal that text
// mode uses. Only the back ends know how; the layers above only ask.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "pc/frame.hpp"

namespace kalvendo::pc {

struct HostDate {
  int year;
  int month;
  int day;
};

enum class EventKind {
  kKey,        // code is a code page 866 character, or a scan code when extended
  kCtrlBreak,  // Ctrl+Pause or Ctrl+C
  kQuit,       // the window was closed, a signal arrived, or a script ran out
};

struct HostEvent {
  EventKind kind = EventKind::kKey;
  uint8_t code = 0;
  // Extended keys reach the program as two codes, 0 and then `code`.
  bool extended = false;
  // Exit status for kQuit.
  int status = 0;
};

constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

class Host {
 public:
  virtual ~Host() = default;

  // Opens a display showing a width x height picture. On failure returns
  // false and says why; the caller then stays in text mode.
  virtual bool OpenDisplay(int width, int height, std::string& why) = 0;
  // Closes the display if open; harmless otherwise.
  virtual void CloseDisplay() = 0;
  // Shows the frame (the display keeps showing it, e.g. after an expose).
  // The frame is valid during the call only: a back end copies what it
  // keeps.
  virtual void Present(const Frame& frame) = 0;
  // Blocks until an event arrives (true) or the monotonic clock reaches
  // deadline_ms (false). kForever waits without limit. Must not spin.
  virtual bool WaitEvent(int64_t deadline_ms, HostEvent& event) = 0;
  // Monotonic milliseconds.
  virtual int64_t NowMs() = 0;
  // The local calendar date.
  virtual HostDate Today() = 0;
  virtual uint32_t RandomSeed() = 0;

  // The terminal of text mode. Both return false on failure; ReadLine also
  // at end of input. The line comes without its end.
  virtual bool TerminalWrite(const std::string& utf8) = 0;
  virtual bool TerminalReadLine(std::string& utf8_line) = 0;
};

// The host every platform layer talks to; set once by the entry point.
void SetHost(Host* host);
Host& CurrentHost();

}  // namespace kalvendo::pc
