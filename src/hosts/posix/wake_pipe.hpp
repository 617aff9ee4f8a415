// A pipe that wakes a poll() from a signal handler or another thread: each
// wake-up is one byte that says why.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kalvendo::hosts {

// Opened on first use and then kept for the life of the process: a signal
// handler or a thread may be writing to it at any moment, and a descriptor
// closed under them could meanwhile be handed to another file. Make one a
// static object.
class WakePipe {
 public:
  WakePipe() = default;
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  // Opens the pipe if it is not yet, then empties it of old wake-ups.
  // False when no pipe can be made.
  bool Open();
  // The end to poll for POLLIN; -1 before Open.
  int ReadFd() const { return read_fd_.load(); }
  // Async-signal-safe, never blocks, keeps errno; a full pipe holds a
  // wake-up already, and before Open this does nothing.
  void Wake(uint8_t why) const;
  // Takes up to `size` wake-ups without waiting; returns how many.
  size_t Take(uint8_t* whys, size_t size) const;

 private:
  std::atomic<int> read_fd_{-1};
  std::atomic<int> write_fd_{-1};
};

}  // namespace kalvendo::hosts
