// The SDL2 window back end. The picture is scaled by our own loop straight
// into the window's surface, and only the rows that changed since the last
// present are converted and sent: a blinking prompt costs a strip of the
// window, not the whole of it, so an idle program stays near zero CPU. Keys are turned into PC codes from
// SDL's key-down and text events through the shared key map; signals reach
// the waiting loop as SDL events pushed from the signal watch's thread.
#include "platform/sdl_host.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <iostream>
#include <string_view>
#include <utility>

#include "common.hpp"
#include "kalvendo_icon.hpp"
#include "platform/keymap.hpp"
#include "platform/posix_terminal.hpp"
#include "platform/scaler.hpp"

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

SdlHost::SdlHost() : epoch_(std::chrono::steady_clock::now()) { std::signal(SIGPIPE, SIG_IGN); }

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

  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 2 * width &&
      usable.h >= 2 * height) {
    scale = 2;
  }
  width_ = width;
  height_ = height;
  window_ =
      SDL_CreateWindow("Kalvendo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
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
  // Below 1x a whole-number scale has nothing left to show.
  SDL_SetWindowMinimumSize(window_, width, height);
  shown_.assign(static_cast<size_t>(width) * height, 0);
  if (signal_event_type_ == 0) signal_event_type_ = SDL_RegisterEvents(1);
  StartSignalWatch();
  SDL_StartTextInput();
  Redraw();
  return true;
}

void SdlHost::CloseDisplay() {
  StopSignalWatch();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_FreeSurface(staging_);
  staging_ = nullptr;
  scaler_ = Scaler();
  pending_.clear();
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_started_ = false;
}

void SdlHost::Present(const Surface& surface) {
  if (window_ == nullptr) return;
  if (surface.Width() != width_ || surface.Height() != height_) return;
  int first = -1, last = -1;
  const uint8_t* pixels = surface.Pixels().data();
  for (int y = 0; y < height_; ++y) {
    const size_t offset = static_cast<size_t>(y) * width_;
    if (std::equal(pixels + offset, pixels + offset + width_, shown_.begin() + offset)) continue;
    std::copy(pixels + offset, pixels + offset + width_, shown_.begin() + offset);
    {
      if (first < 0) first = y;
      last = y;
    }
  }
  if (first >= 0) DrawRows(first, last, false);
}

void SdlHost::Redraw() {
  if (window_ != nullptr) DrawRows(0, height_ - 1, true);
}

void SdlHost::DrawRows(int first, int last, bool whole_window) {
  // SDL makes the surface anew after a resize, so it is asked for every time.
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (target == nullptr) return;
  const PictureRect rect = FitPicture(width_, height_, target->w, target->h);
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

bool SdlHost::WaitEvent(int64_t deadline_ms, KeyEvent& event) {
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
    if (!pending_.empty()) {
      event = pending_.front();
      pending_.pop_front();
      if (event.kind == EventKind::kQuit) signals_.Acknowledge();
      return true;
    }
    int timeout_ms = -1;
    if (deadline_ms != kForever) {
      const int64_t left_ms = deadline_ms - NowMs();
      timeout_ms = static_cast<int>(std::clamp<int64_t>(left_ms, 0, INT_MAX));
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
      Push({EventKind::kQuit, 0, false, 1});
    } else if (timeout_ms == 0 || NowMs() >= deadline_ms) {
      return false;
    }
  }
}

void SdlHost::Push(KeyEvent event) {
  // Closing a window brings both a close and a quit event; one quit is enough.
  if (event.kind == EventKind::kQuit && !pending_.empty() &&
      pending_.back().kind == EventKind::kQuit) {
    return;
  }
  pending_.push_back(event);
}

void SdlHost::HandleEvent(const SDL_Event& sdl_event) {
  switch (sdl_event.type) {
    case SDL_QUIT:
      Push({EventKind::kQuit, 0, false, 0});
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
          Push({EventKind::kQuit, 0, false, 0});
          break;
        default:
          break;
      }
      return;
    case SDL_KEYDOWN:
      HandleKeyDown(sdl_event.key);
      return;
    case SDL_TEXTINPUT:
      HandleText(sdl_event.text.text);
      return;
    default:
      if (signal_event_type_ != 0 && signal_event_type_ != static_cast<uint32_t>(-1) &&
          sdl_event.type == signal_event_type_) {
        Push({EventKind::kQuit, 0, false, 128 + sdl_event.user.code});
      }
      return;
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

  if ((pc_key == PcKey::kEnter || pc_key == PcKey::kKeypadEnter) && mods.alt) {
    if (key.repeat == 0) {
      const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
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
  KeyEvent event;
  const bool gives_code = KeyDownEvent(pc_key, mods, event);
  if (gives_code) Push(event);
  // Under Ctrl or Alt a PC types no character, whatever X11 makes of it.
  if (gives_code || mods.ctrl || left_alt) DropFollowingText();
}

void SdlHost::HandleText(const char* utf8) {
  std::vector<KeyEvent> keys;
  TextKeys(utf8, keys);
  for (const KeyEvent& event : keys) Push(event);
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

int64_t SdlHost::NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               epoch_)
      .count();
}

HostDate SdlHost::Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

uint32_t SdlHost::RandomSeed() {
  const auto ns =
      static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count() ^
                            std::chrono::steady_clock::now().time_since_epoch().count());
  return static_cast<uint32_t>(ns ^ (ns >> 32));
}

bool SdlHost::TerminalWrite(const std::string& utf8) { return PosixTerminalWrite(utf8); }

bool SdlHost::TerminalReadLine(std::string& utf8_line) { return PosixTerminalReadLine(utf8_line); }

}  // namespace kalvendo::platform
