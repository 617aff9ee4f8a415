// The SDL2 window back end. The picture is scaled by the shared scaler
// straight into the window's surface, and only the rows that changed since
// the last present are converted and sent: a blinking prompt costs a strip of
// the window, not the whole of it, so an idle program stays near zero CPU.
// Keys are turned into PC codes from SDL's key-down and text events through
// the shared key map, after the window's own keys (fullscreen, screenshot,
// copy and paste) are taken out; signals reach the waiting loop as SDL events
// pushed from the signal watch's thread.
//
// Under X11 a little of Xlib is used directly, through the copy SDL itself
// loaded: the window's real size (SDL believes a fullscreen request that no
// window manager carried out), fullscreen by ourselves where no window
// manager is running, and a clean end when the X server goes away or another
// client destroys the window, where Xlib would print and exit on its own.
#include "hosts/window/sdl_host.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <type_traits>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <iostream>
#include <string_view>
#include <utility>

#include "text/cp866.hpp"
#include "text/utf8.hpp"
#include "kalvendo_icon.hpp"
#include "hosts/common/capture.hpp"
#include "hosts/common/changed_rows.hpp"
#include "hosts/common/keymap.hpp"
#include "hosts/posix/posix_host.hpp"
#include "hosts/common/scaler.hpp"

namespace kalvendo::platform {

namespace {

// SDL's scancodes of the keys that give codes of their own.
constexpr std::pair<SDL_Scancode, PcKey> kSdlKeys[] = {
    {SDL_SCANCODE_F1, PcKey::kF1},         {SDL_SCANCODE_F2, PcKey::kF2},
    {SDL_SCANCODE_F3, PcKey::kF3},         {SDL_SCANCODE_F4, PcKey::kF4},
    {SDL_SCANCODE_F5, PcKey::kF5},         {SDL_SCANCODE_F6, PcKey::kF6},
    {SDL_SCANCODE_F7, PcKey::kF7},         {SDL_SCANCODE_F8, PcKey::kF8},
    {SDL_SCANCODE_F9, PcKey::kF9},         {SDL_SCANCODE_F10, PcKey::kF10},
    {SDL_SCANCODE_F11, PcKey::kF11},       {SDL_SCANCODE_F12, PcKey::kF12},
    {SDL_SCANCODE_HOME, PcKey::kHome},     {SDL_SCANCODE_UP, PcKey::kUp},
    {SDL_SCANCODE_PAGEUP, PcKey::kPageUp}, {SDL_SCANCODE_LEFT, PcKey::kLeft},
    {SDL_SCANCODE_RIGHT, PcKey::kRight},   {SDL_SCANCODE_END, PcKey::kEnd},
    {SDL_SCANCODE_DOWN, PcKey::kDown},     {SDL_SCANCODE_PAGEDOWN, PcKey::kPageDown},
    {SDL_SCANCODE_INSERT, PcKey::kInsert}, {SDL_SCANCODE_DELETE, PcKey::kDelete},
    {SDL_SCANCODE_RETURN, PcKey::kEnter},  {SDL_SCANCODE_RETURN2, PcKey::kEnter},
    {SDL_SCANCODE_KP_ENTER, PcKey::kKeypadEnter},
    {SDL_SCANCODE_ESCAPE, PcKey::kEscape}, {SDL_SCANCODE_BACKSPACE, PcKey::kBackspace},
    {SDL_SCANCODE_TAB, PcKey::kTab},       {SDL_SCANCODE_PAUSE, PcKey::kPause},
    {SDL_SCANCODE_KP_0, PcKey::kKeypad0},  {SDL_SCANCODE_KP_1, PcKey::kKeypad1},
    {SDL_SCANCODE_KP_2, PcKey::kKeypad2},  {SDL_SCANCODE_KP_3, PcKey::kKeypad3},
    {SDL_SCANCODE_KP_4, PcKey::kKeypad4},  {SDL_SCANCODE_KP_5, PcKey::kKeypad5},
    {SDL_SCANCODE_KP_6, PcKey::kKeypad6},  {SDL_SCANCODE_KP_7, PcKey::kKeypad7},
    {SDL_SCANCODE_KP_8, PcKey::kKeypad8},  {SDL_SCANCODE_KP_9, PcKey::kKeypad9},
    {SDL_SCANCODE_KP_PERIOD, PcKey::kKeypadPeriod},
};

// The PC key of an SDL key: letters by the layout's character where it is a
// Latin letter, else by the key's position (a Russian layout gives Cyrillic).
PcKey ToPcKey(const SDL_Keysym& keysym) {
  if (keysym.sym == SDLK_PAUSE) return PcKey::kPause;
  for (const auto& [scancode, key] : kSdlKeys) {
    if (scancode == keysym.scancode) return key;
  }
  if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
    return LetterKey(static_cast<char>('a' + (keysym.sym - SDLK_a)));
  }
  if (keysym.scancode >= SDL_SCANCODE_A && keysym.scancode <= SDL_SCANCODE_Z) {
    return LetterKey(static_cast<char>('a' + (keysym.scancode - SDL_SCANCODE_A)));
  }
  return PcKey::kNone;
}

char32_t LowerLetter(char32_t cp) {
  if (cp >= U'A' && cp <= U'Z') return cp + 0x20;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
  if (cp == 0x401) return 0x451;
  return cp;
}

// True when the text is just the key's own character, as X11 leaks it for
// Alt+key; AltGr gives some other character instead.
bool IsOwnCharacter(std::string_view utf8, SDL_Keycode sym) {
  const std::u32string text = DecodeUtf8(utf8);
  return text.size() == 1 && LowerLetter(text[0]) == LowerLetter(static_cast<char32_t>(sym));
}

constexpr const char* kTitle = "Kalvendo";
// How long a message stays in the title.
constexpr int64_t kTitleMessageMs = 4000;

// Xlib, as far as this host needs it, from the library SDL is linked with.
struct Xlib {
  decltype(&XSetErrorHandler) SetErrorHandler = nullptr;
  decltype(&XSetIOErrorHandler) SetIOErrorHandler = nullptr;
  decltype(&XInternAtom) InternAtom = nullptr;
  decltype(&XGetWindowProperty) GetWindowProperty = nullptr;
  decltype(&XFree) Free = nullptr;
  decltype(&XMoveResizeWindow) MoveResizeWindow = nullptr;
  decltype(&XRaiseWindow) RaiseWindow = nullptr;
  decltype(&XFlush) Flush = nullptr;

  bool Load() {
    if (Flush != nullptr) return true;
    void* library = SDL_LoadObject("libX11.so.6");
    if (library == nullptr) return false;
    const auto take = [library](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
          SDL_LoadFunction(library, name));
      return function != nullptr;
    };
    // Flush last: it says whether everything was found.
    if (take(SetErrorHandler, "XSetErrorHandler") &&
        take(SetIOErrorHandler, "XSetIOErrorHandler") && take(InternAtom, "XInternAtom") &&
        take(GetWindowProperty, "XGetWindowProperty") && take(Free, "XFree") &&
        take(MoveResizeWindow, "XMoveResizeWindow") && take(RaiseWindow, "XRaiseWindow") &&
        take(Flush, "XFlush")) {
      return true;
    }
    Flush = nullptr;
    return false;
  }
};
Xlib xlib;

// Xlib's handlers are the process's; they reach the host through these.
std::atomic<unsigned long> watched_window{0};
std::atomic<bool> window_destroyed{false};
XErrorHandler previous_error_handler = nullptr;
XIOErrorHandler previous_io_error_handler = nullptr;

// Errors about our window mean another client destroyed it; once it is gone
// every request about it fails, and none of that is worth a word.
int OnXError(Display* display, XErrorEvent* error) {
  const unsigned long window = watched_window.load();
  if (window != 0 && (window_destroyed.load() || error->resourceid == window)) {
    window_destroyed = true;
    return 0;
  }
  return previous_error_handler != nullptr ? previous_error_handler(display, error) : 0;
}

// Xlib never returns from a lost connection; it would print and exit(1).
// We end the same way, with one line that says what happened.
[[noreturn]] int OnXConnectionLost(Display*) {
  std::fflush(stdout);
  constexpr std::string_view kLine = "kalvendo: lost the connection to the window system\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLine.data(), kLine.size());
  _exit(kWindowSystemGoneStatus);
}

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
  // Our picture goes to the window's own framebuffer; a GL texture in between
  // costs a software rasteriser a whole window per frame where no GPU exists.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // An idle calculator should not keep the screen awake.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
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
  if (init_result != 0) {
    why = SDL_GetError();
    return false;
  }
  video_started_ = true;

  // Without X11 or Wayland SDL quietly picks a driver that shows nothing.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string driver_name = driver != nullptr ? driver : "";
  if ((driver_name == "offscreen" || driver_name == "dummy") && !AskedForDriver(driver)) {
    const char* display = SDL_getenv("DISPLAY");
    why = "no window system to open a window on (" +
          (display != nullptr && *display != '\0' ? "cannot use DISPLAY=" + std::string(display)
                                                  : std::string("DISPLAY is not set")) +
          "; SDL offered only its \"" + driver_name + "\" video driver)";
    CloseDisplay();
    return false;
  }

  // The largest whole factor that leaves room around the window for the
  // desktop's own things.
  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    scale = WholeFactor(width, height, usable.w * 85 / 100, usable.h * 85 / 100);
  }
  width_ = width;
  height_ = height;
  window_ =
      SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
                       height * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    why = SDL_GetError();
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
  // Below 1x a reduction would lose lines of the picture.
  SDL_SetWindowMinimumSize(window_, width, height);
  WatchX11Window();
  shown_.assign(static_cast<size_t>(width) * height, 0);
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
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_FreeSurface(staging_);
  staging_ = nullptr;
  scaler_ = Scaler();
  pending_.Clear();
  own_fullscreen_ = false;
  title_until_ms_ = -1;
  // The server's answers to our last requests arrive while SDL closes the
  // connection: the watch ends only after that.
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_started_ = false;
  UnwatchX11Window();
}

void SdlHost::WatchX11Window() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      !xlib.Load()) {
    return;
  }
  x_display_ = info.info.x11.display;
  x_window_ = info.info.x11.window;
  // Until the server tells otherwise, the size the window was made with.
  SDL_GetWindowSize(window_, &real_width_, &real_height_);
  window_destroyed = false;
  watched_window = x_window_;
  previous_error_handler = xlib.SetErrorHandler(OnXError);
  previous_io_error_handler = xlib.SetIOErrorHandler(OnXConnectionLost);
  // Configure and destroy notices of our window come as SDL_SYSWMEVENT.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void SdlHost::UnwatchX11Window() {
  if (x_display_ == nullptr) return;
  xlib.SetErrorHandler(previous_error_handler);
  xlib.SetIOErrorHandler(previous_io_error_handler);
  watched_window = 0;
  x_display_ = nullptr;
  x_window_ = 0;
  real_width_ = real_height_ = 0;
  window_lost_ = false;
}

bool SdlHost::HasWindowManager() {
  if (x_display_ == nullptr) return true;
  const Atom check = xlib.InternAtom(x_display_, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  const int result =
      xlib.GetWindowProperty(x_display_, DefaultRootWindow(x_display_), check, 0, 1, False,
                             XA_WINDOW, &type, &format, &count, &after, &value);
  if (value != nullptr) xlib.Free(value);
  return result == Success && count == 1;
}

// With a window manager SDL asks it; without one SDL only believes the
// window changed, so the window is moved over the display by hand.
void SdlHost::ToggleFullscreen() {
  if (own_fullscreen_) {
    own_fullscreen_ = false;
    xlib.MoveResizeWindow(x_display_, x_window_, windowed_.x, windowed_.y,
                          static_cast<unsigned>(windowed_.w), static_cast<unsigned>(windowed_.h));
    xlib.Flush(x_display_);
    return;
  }
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_SetWindowFullscreen(window_, 0);
    return;
  }
  SDL_Rect bounds;
  if (!HasWindowManager() &&
      SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) == 0) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    windowed_.w = real_width_;
    windowed_.h = real_height_;
    own_fullscreen_ = true;
    xlib.MoveResizeWindow(x_display_, x_window_, bounds.x, bounds.y,
                          static_cast<unsigned>(bounds.w), static_cast<unsigned>(bounds.h));
    xlib.RaiseWindow(x_display_, x_window_);
    xlib.Flush(x_display_);
    return;
  }
  SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlHost::ShowInTitle(const std::string& message) {
  SDL_SetWindowTitle(window_, (std::string(kTitle) + ": " + message).c_str());
  title_until_ms_ = NowMs() + kTitleMessageMs;
}

void SdlHost::SaveScreen() {
  Surface picture(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) picture.Set(x, y, shown_[static_cast<size_t>(y) * width_ + x]);
  std::string path, why;
  if (SaveScreenshot(picture, PicturesDirectory(), std::time(nullptr), path, why)) {
    ShowInTitle("saved " + path);
  } else {
    ShowInTitle("could not save the screenshot: " + why);
  }
}

void SdlHost::CopyText() {
  if (SDL_SetClipboardText(ConsoleText(shown_console_).c_str()) == 0) {
    ShowInTitle("the screen's text is on the clipboard");
  } else {
    ShowInTitle(std::string("could not copy: ") + SDL_GetError());
  }
}

void SdlHost::PasteText() {
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return;
  for (const HostEvent& event : PastedKeys(text, kMaxLineInput)) pending_.Push(event);
  SDL_free(text);
}

void SdlHost::Present(const Frame& frame) {
  if (window_ == nullptr || window_lost_) return;
  const Surface& surface = frame.surface;
  shown_console_ = frame.console;
  if (surface.Width() != width_ || surface.Height() != height_) return;
  const RowSpan changed = CopyChangedRows(surface, shown_);
  if (changed.first <= changed.last) DrawRows(changed.first, changed.last, false);
}

void SdlHost::Redraw() {
  if (window_ != nullptr && !window_lost_) DrawRows(0, height_ - 1, true);
}

void SdlHost::DrawRows(int first, int last, bool whole_window) {
  // SDL makes the surface anew after a resize, so it is asked for every time.
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (target == nullptr) return;
  // The window as the X server has it, which SDL's surface may exceed.
  const int target_width = real_width_ > 0 ? std::min(target->w, real_width_) : target->w;
  const int target_height = real_height_ > 0 ? std::min(target->h, real_height_) : target->h;
  const PictureRect rect = FitPicture(width_, height_, target_width, target_height);
  const PictureRect& before = scaler_.Rect();
  if (rect.x != before.x || rect.y != before.y || rect.width != before.width ||
      rect.height != before.height) {
    whole_window = true;
  }
  scaler_.Prepare(width_, height_, rect);

  // Rare pixel formats: draw into a 32-bit copy and let SDL convert it.
  SDL_Surface* canvas = target;
  if (target->format->BytesPerPixel != 4) {
    if (staging_ == nullptr || staging_->w != target->w || staging_->h != target->h) {
      SDL_FreeSurface(staging_);
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32,
                                                SDL_PIXELFORMAT_ARGB8888);
      if (staging_ == nullptr) return;
    }
    canvas = staging_;
  }
  std::array<uint32_t, 16> colours;
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = SDL_MapRGB(canvas->format, kPalette[i].r, kPalette[i].g, kPalette[i].b);
  }
  if (whole_window) {
    SDL_FillRect(canvas, nullptr, colours[0]);
    first = 0;
    last = height_ - 1;
  }
  if (SDL_MUSTLOCK(canvas)) SDL_LockSurface(canvas);
  const RowSpan span =
      scaler_.DrawRows(shown_.data(), colours, static_cast<uint32_t*>(canvas->pixels),
                       static_cast<size_t>(canvas->pitch) / 4, first, last);
  if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);

  SDL_Rect strip{rect.x, span.first, rect.width, span.last - span.first + 1};
  if (canvas != target) {
    if (whole_window) {
      SDL_BlitSurface(canvas, nullptr, target, nullptr);
    } else if (strip.h > 0) {
      SDL_Rect to = strip;
      SDL_BlitSurface(canvas, &strip, target, &to);
    }
  }
  if (whole_window) {
    SDL_UpdateWindowSurface(window_);
  } else if (strip.h > 0) {
    SDL_UpdateWindowSurfaceRects(window_, &strip, 1);
  }
}

bool SdlHost::WaitEvent(int64_t deadline_ms, HostEvent& event) {
  if (window_ == nullptr) {
    if (deadline_ms == kForever) {
      event = {EventKind::kQuit, 0, false, 0};
      return true;
    }
    for (int64_t now = NowMs(); now < deadline_ms; now = NowMs()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(deadline_ms - now));
    }
    return false;
  }
  for (;;) {
    if (window_destroyed.load() && !window_lost_) {
      window_lost_ = true;
      std::fputs("kalvendo: the window was destroyed by another program\n", stderr);
      pending_.Clear();
      pending_.Push({EventKind::kQuit, 0, false, kWindowSystemGoneStatus});
    }
    if (TakePending(event)) return true;
    const int64_t now_ms = NowMs();
    if (title_until_ms_ >= 0 && now_ms >= title_until_ms_) {
      title_until_ms_ = -1;
      if (!window_lost_) SDL_SetWindowTitle(window_, kTitle);
    }
    const int64_t wake_ms = title_until_ms_ >= 0 ? std::min(deadline_ms, title_until_ms_)
                                                 : deadline_ms;
    int timeout_ms = -1;
    if (wake_ms != kForever) {
      timeout_ms = static_cast<int>(std::clamp<int64_t>(wake_ms - now_ms, 0, INT_MAX));
    }
    SDL_Event sdl_event;
    const int got =
        timeout_ms < 0 ? SDL_WaitEvent(&sdl_event) : SDL_WaitEventTimeout(&sdl_event, timeout_ms);
    if (got != 0) {
      HandleEvent(sdl_event);
      continue;
    }
    // A wait without a deadline only ends this way when SDL itself failed;
    // stop rather than spin.
    if (timeout_ms < 0) {
      pending_.Push({EventKind::kQuit, 0, false, 1});
    } else if (deadline_ms != kForever && NowMs() >= deadline_ms) {
      return false;
    }
  }
}

void SdlHost::HandleEvent(const SDL_Event& sdl_event) {
  switch (sdl_event.type) {
    case SDL_QUIT:
      pending_.Push({EventKind::kQuit, 0, false, 0});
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
          pending_.Push({EventKind::kQuit, 0, false, 0});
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
    case SDL_SYSWMEVENT:
      HandleX11Event(sdl_event);
      return;
    case SDL_TEXTINPUT:
      HandleText(sdl_event.text.text);
      return;
    default:
      if (signal_event_type_ != 0 && signal_event_type_ != static_cast<uint32_t>(-1) &&
          sdl_event.type == signal_event_type_) {
        pending_.Push({EventKind::kQuit, 0, false, 128 + sdl_event.user.code});
      }
      return;
  }
}

void SdlHost::HandleX11Event(const SDL_Event& sdl_event) {
  const SDL_SysWMmsg* message = sdl_event.syswm.msg;
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x_event = message->msg.x11.event;
  if (x_event.type == DestroyNotify && x_event.xdestroywindow.window == x_window_) {
    window_destroyed = true;
  } else if (x_event.type == ConfigureNotify && x_event.xconfigure.window == x_window_ &&
             (x_event.xconfigure.width != real_width_ ||
              x_event.xconfigure.height != real_height_)) {
    real_width_ = x_event.xconfigure.width;
    real_height_ = x_event.xconfigure.height;
    Redraw();
  }
}

bool SdlHost::FollowingText(std::string& utf8) {
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 ||
      next.type != SDL_TEXTINPUT) {
    return false;
  }
  utf8 = next.text.text;
  return true;
}

void SdlHost::DropFollowingText() {
  std::string ignored;
  SDL_Event next;
  // The text event is then the first in the queue, so this takes exactly it.
  if (FollowingText(ignored)) SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
}

// A key-down gives a code only where the text event cannot: control keys,
// extended keys, Ctrl and Alt combinations. Characters come from the text
// event, which is then dropped after those so nothing arrives twice.
void SdlHost::HandleKeyDown(const SDL_KeyboardEvent& key) {
  const SDL_Keysym& keysym = key.keysym;
  const KeyModifiers mods{(keysym.mod & KMOD_SHIFT) != 0, (keysym.mod & KMOD_CTRL) != 0,
                          (keysym.mod & KMOD_ALT) != 0, (keysym.mod & KMOD_NUM) != 0};
  const bool left_alt = (keysym.mod & KMOD_LALT) != 0;
  const PcKey pc_key = ToPcKey(keysym);

  // The window's own keys: the program never sees them.
  const bool alt_enter = (pc_key == PcKey::kEnter || pc_key == PcKey::kKeypadEnter) && mods.alt;
  const bool copy = pc_key == PcKey::kInsert && mods.ctrl;
  const bool paste = pc_key == PcKey::kInsert && mods.shift && !mods.ctrl;
  const bool print_screen = keysym.scancode == SDL_SCANCODE_PRINTSCREEN;
  if (alt_enter || pc_key == PcKey::kF11 || print_screen || copy || paste) {
    if (key.repeat == 0) {
      if (alt_enter || pc_key == PcKey::kF11) ToggleFullscreen();
      if (print_screen) SaveScreen();
      if (copy) CopyText();
      if (paste) PasteText();
    }
    DropFollowingText();
    return;
  }
  const bool letter = pc_key >= PcKey::kA && pc_key <= PcKey::kZ;
  if (letter && mods.alt && !left_alt && !mods.ctrl) {
    // Right Alt alone may be AltGr typing a character of its own: let it be.
    std::string text;
    if (FollowingText(text) && !IsOwnCharacter(text, keysym.sym)) return;
  }
  HostEvent event;
  const bool gives_code = KeyDownEvent(pc_key, mods, event);
  if (gives_code) pending_.Push(event);
  // Under Ctrl or Alt a PC types no character, whatever X11 makes of it.
  if (gives_code || mods.ctrl || left_alt) DropFollowingText();
}

void SdlHost::HandleText(const char* utf8) {
  std::vector<HostEvent> keys;
  TextKeys(utf8, keys);
  for (const HostEvent& event : keys) pending_.Push(event);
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

}  // namespace kalvendo::platform
