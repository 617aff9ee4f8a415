// The SDL2 window back end's life cycle: opening and closing the window and
// the wait for events. Signals reach the waiting loop as SDL events pushed
// from the signal watch's thread. The picture is drawn in window_picture.cpp,
// the X11 specifics are in x11_window.cpp (X11Window) and x11_selection.cpp,
// the keys in sdl_keys.cpp, the clipboard and screenshots in
// window_capture.cpp.
#include "hosts/window/sdl_host.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "hosts/common/scaler.hpp"
#include "hosts/window/wayland_probe.hpp"
#include "hosts/window/x11_calls.hpp"
#include "hosts/window/x11_selection.hpp"
#include "kalvendo_icon.hpp"

namespace kalvendo::hosts {

namespace {

bool AskedForDriver(const char* driver) {
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  if (wanted == nullptr) return false;
  std::string_view list(wanted);
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string name(list.substr(0, comma));
    if (SDL_strcasecmp(name.c_str(), driver) == 0) return true;
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return false;
}

}  // namespace

SdlHost::SdlHost() = default;
SdlHost::~SdlHost() { CloseDisplay(); }

bool SdlHost::OpenDisplay(int width, int height, std::string& why) {
  if (window_ != nullptr) {
    if (width == width_ && height == height_) return true;
    CloseDisplay();
  }
  // The terminal is the program's own text mode: SDL's log lines (such as
  // its Wayland probe's complaints) would only clutter it.
  SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
  // Our own handlers give signals their status; SDL's would only say "quit".
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  // A present that waits for the vertical blank would stall every key read.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // An idle calculator should not keep the screen awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // An ordinary window: the compositor need not step aside for it.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Under Wayland docks group the window with its desktop entry by this id.
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopId, 0);
  // SDL's Wayland driver would wait for a compositor that does not answer
  // for ever: it is not offered one.
  std::string wayland_why;
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  const bool any_driver = wanted == nullptr || *wanted == '\0';
  if ((any_driver || AskedForDriver("wayland")) && !WaylandAnswers(kWaylandAnswerMs, wayland_why)) {
    if (!any_driver) {
      why = wayland_why;
      return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  // The probes of video drivers that find nothing (libwayland without
  // XDG_RUNTIME_DIR, Xlib without a server) write to stderr themselves; the
  // reason we give in their place is SDL's.
  const int saved_stderr = dup(STDERR_FILENO);
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_stderr >= 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
  const int init_result = SDL_InitSubSystem(SDL_INIT_VIDEO);
  if (saved_stderr >= 0 && null_fd >= 0) dup2(saved_stderr, STDERR_FILENO);
  if (null_fd >= 0) close(null_fd);
  if (saved_stderr >= 0) close(saved_stderr);
  const char* display = SDL_getenv("DISPLAY");
  const std::string no_window_system =
      "no window system to open a window on (" +
      (display != nullptr && *display != '\0' ? "cannot use DISPLAY=" + std::string(display)
                                              : std::string("DISPLAY is not set")) +
      (wayland_why.empty() ? "" : "; " + wayland_why);
  if (init_result != 0) {
    why = no_window_system + "; SDL: " + SDL_GetError() + ")";
    return false;
  }
  video_started_ = true;

  // Without X11 or Wayland SDL quietly picks a driver that shows nothing.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string driver_name = driver != nullptr ? driver : "";
  if ((driver_name == "offscreen" || driver_name == "dummy") && !AskedForDriver(driver)) {
    why = no_window_system + "; SDL offered only its \"" + driver_name + "\" video driver)";
    CloseDisplay();
    return false;
  }

  // Under X11 our picture goes to the window's own framebuffer: a GL texture
  // in between costs a software rasteriser a whole window per frame where no
  // GPU exists. SDL's Wayland driver has no such framebuffer: its window
  // surface is a texture of SDL's renderer or nothing at all, so there it
  // must not be turned off. (SDL reads the hint when the window surface is
  // first asked for.)
  if (driver_name == "x11") {
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  } else {
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1", SDL_HINT_OVERRIDE);
  }

  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    scale = OpeningFactor(width, height, usable.w, usable.h);
  }
  width_ = width;
  height_ = height;
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
                             height * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    why = "cannot open a window with SDL's \"" + driver_name + "\" video driver: " + SDL_GetError();
    CloseDisplay();
    return false;
  }
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(kWindowIconRgba), kWindowIconSize, kWindowIconSize, 32,
      kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon != nullptr) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
  // Below 1x the picture can only be averaged, greyer than itself: a window
  // manager keeps the window at 1x at least.
  SDL_SetWindowMinimumSize(window_, width, height);
  // A window that nothing can be drawn in would show nothing and never get
  // a key.
  if (SDL_GetWindowSurface(window_) == nullptr) {
    why =
        "cannot draw in a window of SDL's \"" + driver_name + "\" video driver: " + SDL_GetError();
    CloseDisplay();
    return false;
  }
  if (x11_.Watch(window_)) {
    auto selection = std::make_unique<X11Selection>();
    if (selection->Open(x11_.Display())) selection_ = std::move(selection);
  }
  shown_.assign(static_cast<size_t>(width) * height, 0);
  compare_all_ = true;
  colours_format_ = 0;
  if (signal_event_type_ == 0) signal_event_type_ = SDL_RegisterEvents(1);
  StartSignalWatch();
  SDL_StartTextInput();
  Redraw();
  return true;
}

void SdlHost::CloseDisplay() {
  StopSignalWatch();
  // A window another client destroyed is left to the end of the process:
  // SDL's teardown would only bring more errors about it, some on a
  // connection of its own that no handler of ours sees.
  if (window_lost_) {
    window_ = nullptr;
    video_started_ = false;
  }
  if (selection_ != nullptr && !window_lost_) selection_->Close();
  if (!window_lost_) x11_.ReleaseDrawing();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_FreeSurface(staging_);
  staging_ = nullptr;
  scaler_ = Scaler();
  pending_.Clear();
  title_until_ms_ = -1;
  notice_.clear();
  // The server's answers to our last requests arrive while SDL closes the
  // connection: the watch ends only after that.
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_started_ = false;
  selection_.reset();
  x11_.Unwatch();
  window_lost_ = false;
}

bool SdlHost::WaitEvent(int64_t deadline_ms, pc::HostEvent& event) {
  if (window_ == nullptr) {
    if (deadline_ms == pc::kForever) {
      event = {pc::EventKind::kQuit, 0, false, 0};
      return true;
    }
    for (int64_t now = NowMs(); now < deadline_ms; now = NowMs()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(deadline_ms - now));
    }
    return false;
  }
  for (;;) {
    if (WindowDestroyedByOther() && !window_lost_) {
      window_lost_ = true;
      std::fputs("kalvendo: the window was destroyed by another program\n", stderr);
      pending_.Clear();
      pending_.Push({pc::EventKind::kQuit, 0, false, kWindowSystemGoneStatus});
    }
    if (TakePending(event)) return true;
    const int64_t now_ms = NowMs();
    if (title_until_ms_ >= 0 && now_ms >= title_until_ms_) {
      title_until_ms_ = -1;
      if (!notice_.empty()) {
        notice_.clear();
        Redraw();
      }
      if (!window_lost_) SDL_SetWindowTitle(window_, kTitle);
    }
    int64_t wake_ms = title_until_ms_ >= 0 ? std::min(deadline_ms, title_until_ms_) : deadline_ms;
    const int64_t selection_ms = selection_ != nullptr ? selection_->DeadlineMs() : -1;
    if (selection_ms >= 0) {
      PasteOutcome outcome;
      if (now_ms >= selection_ms) {
        if (selection_->GiveUp(outcome)) FinishPaste(outcome, "");
        continue;
      }
      wake_ms = std::min(wake_ms, selection_ms);
      if (selection_->Reading()) {
        WaitBehindPaste(wake_ms);
        if (deadline_ms != pc::kForever && NowMs() >= deadline_ms && pending_.Empty()) return false;
        continue;
      }
    }
    int timeout_ms = -1;
    if (wake_ms != pc::kForever) {
      timeout_ms = static_cast<int>(std::clamp<int64_t>(wake_ms - now_ms, 0, INT_MAX));
    }
    if (timeout_ms == 0 && NothingToPump()) return false;
    SDL_Event sdl_event;
    const int got =
        timeout_ms < 0 ? SDL_WaitEvent(&sdl_event) : SDL_WaitEventTimeout(&sdl_event, timeout_ms);
    found_nothing_at_ = got == 0 ? std::chrono::steady_clock::now() : kLongAgo;
    if (got != 0) {
      HandleEvent(sdl_event);
      continue;
    }
    // A wait without a deadline only ends this way when SDL itself failed;
    // stop rather than spin.
    if (timeout_ms < 0) {
      pending_.Push({pc::EventKind::kQuit, 0, false, 1});
    } else if (deadline_ms != pc::kForever && NowMs() >= deadline_ms) {
      return false;
    }
  }
}

bool SdlHost::NothingToPump() const {
  return std::chrono::steady_clock::now() - found_nothing_at_ < kLookAgainAfter &&
         !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void SdlHost::WaitBehindPaste(int64_t until_ms) {
  SDL_PumpEvents();
  SDL_Event sdl_event;
  bool handled = false;
  // All but the input events, which stay in the queue in their order.
  while (SDL_PeepEvents(&sdl_event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_SYSWMEVENT) == 1 ||
         SDL_PeepEvents(&sdl_event, 1, SDL_GETEVENT, SDL_USEREVENT, SDL_LASTEVENT) == 1) {
    HandleEvent(sdl_event);
    handled = true;
  }
  if (handled) return;
  // Xlib may hold events it has read already, so the wait stays short.
  pollfd x_connection{ConnectionNumber(x11_.Display()), POLLIN, 0};
  const int64_t wait_ms = std::clamp<int64_t>(until_ms - NowMs(), 0, 10);
  poll(&x_connection, 1, static_cast<int>(wait_ms));
}

void SdlHost::HandleEvent(const SDL_Event& sdl_event) {
  switch (sdl_event.type) {
    case SDL_QUIT:
      pending_.Push({pc::EventKind::kQuit, 0, false, 0});
      return;
    case SDL_WINDOWEVENT:
      switch (sdl_event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          Redraw();
          break;
        case SDL_WINDOWEVENT_CLOSE:
          pending_.Push({pc::EventKind::kQuit, 0, false, 0});
          break;
        default:
          break;
      }
      return;
    case SDL_KEYDOWN:
      // Typing hides the pointer over the window; moving it shows it again.
      if (pointer_shown_) SDL_ShowCursor(SDL_DISABLE);
      pointer_shown_ = false;
      HandleKeyDown(sdl_event.key);
      return;
    case SDL_MOUSEMOTION:
      if (!pointer_shown_) SDL_ShowCursor(SDL_ENABLE);
      pointer_shown_ = true;
      return;
    case SDL_MOUSEBUTTONDOWN:
      // The middle button pastes what is selected, as everywhere on X11.
      if (sdl_event.button.button == SDL_BUTTON_MIDDLE) PasteText(true);
      return;
    case SDL_SYSWMEVENT:
      HandleX11Event(sdl_event);
      return;
    case SDL_TEXTINPUT:
      HandleText(sdl_event.text.text);
      return;
    default:
      if (signal_event_type_ != 0 && signal_event_type_ != static_cast<uint32_t>(-1) &&
          sdl_event.type == signal_event_type_) {
        pending_.Push({pc::EventKind::kQuit, 0, false, 128 + sdl_event.user.code});
      }
      return;
  }
}

void SdlHost::HandleX11Event(const SDL_Event& sdl_event) {
  const SDL_SysWMmsg* message = sdl_event.syswm.msg;
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x_event = message->msg.x11.event;
  if (x11_.HandleEvent(x_event)) Redraw();
  PasteOutcome outcome;
  std::string text;
  if (selection_ != nullptr && selection_->HandleEvent(x_event, NowMs(), outcome, text)) {
    FinishPaste(outcome, text);
  }
}

void SdlHost::ToggleFullscreen() {
  // The title shows again, or stays hidden with nothing new to say.
  notice_.clear();
  if (x11_.Watched()) {
    x11_.ToggleFullscreen();
  } else {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
}

bool SdlHost::Fullscreen() const {
  return x11_.Watched() ? x11_.Fullscreen()
                        : (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlHost::StartSignalWatch() {
  // SDL_PushEvent is safe from another thread and wakes SDL_WaitEvent.
  signals_.Start([type = signal_event_type_](int signo) {
    SDL_Event sdl_event{};
    sdl_event.type = type != static_cast<uint32_t>(-1) ? type : static_cast<uint32_t>(SDL_QUIT);
    sdl_event.user.code = signo;
    SDL_PushEvent(&sdl_event);
  });
}

void SdlHost::StopSignalWatch() { signals_.Stop(); }

}  // namespace kalvendo::hosts
