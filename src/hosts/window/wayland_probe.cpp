// The Wayland probe (see wayland_probe.hpp): one wl_display.sync request
// written by hand, as libwayland would write it, and any answer at all
// within the time limit taken as the compositor's.
#include "hosts/window/wayland_probe.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kalvendo::hosts {

namespace {

// strerror's text as the program's own lines have it, in lower case.
std::string ErrorText(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits for the socket to be ready for `events` until the deadline; false
// with why on a timeout.
bool WaitReady(int fd, short events, int64_t deadline_ms, std::string& why) {
  for (;;) {
    const int64_t left = deadline_ms - SteadyMs();
    if (left <= 0) {
      why =
          "the compositor did not answer within " + std::to_string(kWaylandAnswerMs / 1000) + " s";
      return false;
    }
    pollfd ready{fd, events, 0};
    const int got = poll(&ready, 1, static_cast<int>(left));
    if (got > 0) return true;
    if (got < 0 && errno != EINTR) {
      why = ErrorText(errno);
      return false;
    }
  }
}

bool Answers(const std::string& path, int timeout_ms, std::string& why) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) {
    why = "the socket's path is too long";
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    why = ErrorText(errno);
    return false;
  }
  const int64_t deadline_ms = SteadyMs() + timeout_ms;
  bool answered = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    // (A full backlog gives EAGAIN at once on a Unix socket.)
    why = errno == EAGAIN ? "the compositor takes no more clients" : ErrorText(errno);
  } else {
    // wl_display (object 1) sync (request 0, 12 bytes) giving a new
    // callback object 2, in the host's byte order as the wire has it.
    const uint32_t sync[3] = {1, 12u << 16, 2};
    // A compositor that closes at once is seen as an end, a reset or a
    // broken pipe, whichever comes first.
    const auto hung_up = [] { return errno == ECONNRESET || errno == EPIPE; };
    ssize_t got = send(fd, sync, sizeof(sync), MSG_NOSIGNAL);
    if (got != static_cast<ssize_t>(sizeof(sync))) {
      why = got < 0 && !hung_up() ? ErrorText(errno) : "the compositor hung up";
    } else if (WaitReady(fd, POLLIN, deadline_ms, why)) {
      char answer[64];
      got = recv(fd, answer, sizeof(answer), 0);
      answered = got > 0;
      if (!answered) why = got < 0 && !hung_up() ? ErrorText(errno) : "the compositor hung up";
    }
  }
  close(fd);
  return answered;
}

}  // namespace

bool WaylandAnswers(int timeout_ms, std::string& why) {
  const char* handed = std::getenv("WAYLAND_SOCKET");
  if (handed != nullptr && *handed != '\0') return true;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const std::string name = display != nullptr && *display != '\0' ? display : "wayland-0";
  std::string path = name;
  if (name[0] != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // libwayland finds nothing then, at once.
    if (runtime == nullptr || *runtime == '\0') return true;
    path = std::string(runtime) + "/" + name;
  }
  // No socket at all: libwayland fails at once too.
  struct stat socket_status;
  if (stat(path.c_str(), &socket_status) != 0) return true;
  const std::string shown = display != nullptr && *display != '\0' ? "WAYLAND_DISPLAY=" + name
                                                                   : "the Wayland display " + name;
  std::string reason;
  if (Answers(path, timeout_ms, reason)) return true;
  why = "cannot use " + shown + ": " + reason;
  return false;
}

}  // namespace kalvendo::hosts
