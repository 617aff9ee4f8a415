// The wake-up pipe: both ends non-blocking, closed on exec.
#include "hosts/posix/wake_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kalvendo::hosts {

// Carries one-byte wake-ups through a pipe: Wake puts one in, Take drains them, and Open has to
// succeed before either does anything useful.
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the descriptor");

bool WakePipe::Open() {
  if (read_fd_.load() < 0) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  }
  uint8_t old[64];
  // Needs the non-blocking read end: an emptied pipe makes read fail with EAGAIN, Take returns 0,
  // and the loop ends.
  while (Take(old, sizeof old) > 0) {
  }
  return true;
}

void WakePipe::Wake(uint8_t why) const {
  const int saved_errno = errno;
  const int fd = write_fd_.load();
  if (fd >= 0 && write(fd, &why, 1) < 0) {
    // Full: a wake-up is waiting already.
  }
  errno = saved_errno;
}

size_t WakePipe::Take(uint8_t* whys, size_t size) const {
  ssize_t n;
  do {
    n = read(read_fd_.load(), whys, size);
  } while (n < 0 && errno == EINTR);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace kalvendo::hosts
