// Whether a Wayland compositor answers where SDL's Wayland driver would
// connect. SDL's driver waits for the compositor's answers without a time
// limit, so a compositor that is stuck, or a socket left behind by one that
// is gone and taken over by something that never answers, would hang the
// program before it could fall back to the terminal; a compositor that
// answers this probe answers SDL too.
#pragma once

#include <string>

namespace kalvendo::hosts {

// How long a compositor has to answer.
constexpr int kWaylandAnswerMs = 3000;

// True when SDL may try Wayland: a compositor answered on the socket that
// libwayland would take (WAYLAND_DISPLAY, else wayland-0, in XDG_RUNTIME_DIR
// unless a path), there is no such socket (libwayland gives up at once), or
// libwayland was handed its socket (WAYLAND_SOCKET). Else false, with why
// ("cannot use WAYLAND_DISPLAY=...: ...").
bool WaylandAnswers(int timeout_ms, std::string& why);

}  // namespace kalvendo::hosts
