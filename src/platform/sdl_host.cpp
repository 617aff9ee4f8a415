// The SDL2 window back end. The picture is scaled by our own loop straight
// into the window's surface, and only the rows that changed since the last
// present are converted and sent: a blinking prompt costs a strip of the
// window, not the whole of it, so an idle program stays near zero CPU. Keys are turned into PC codes from
// SDL's key-down and text events; signals reach the waiting loop through a
// pipe and a small thread, since a signal handler may not touch SDL.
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

namespace kalvendo::platform {

namespace {

// PC scan codes of a key alone and with Shift, Ctrl, Alt.
struct ExtendedKey {
  SDL_Scancode key;
  uint8_t plain, shift, ctrl, alt;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {SDL_SCANCODE_F1, 59, 84, 94, 104},      {SDL_SCANCODE_F2, 60, 85, 95, 105},
    {SDL_SCANCODE_F3, 61, 86, 96, 106},      {SDL_SCANCODE_F4, 62, 87, 97, 107},
    {SDL_SCANCODE_F5, 63, 88, 98, 108},      {SDL_SCANCODE_F6, 64, 89, 99, 109},
    {SDL_SCANCODE_F7, 65, 90, 100, 110},     {SDL_SCANCODE_F8, 66, 91, 101, 111},
    {SDL_SCANCODE_F9, 67, 92, 102, 112},     {SDL_SCANCODE_F10, 68, 93, 103, 113},
    {SDL_SCANCODE_F11, 133, 135, 137, 139},  {SDL_SCANCODE_F12, 134, 136, 138, 140},
    {SDL_SCANCODE_HOME, 71, 71, 119, 151},   {SDL_SCANCODE_UP, 72, 72, 141, 152},
    {SDL_SCANCODE_PAGEUP, 73, 73, 132, 153}, {SDL_SCANCODE_LEFT, 75, 75, 115, 155},
    {SDL_SCANCODE_RIGHT, 77, 77, 116, 157},  {SDL_SCANCODE_END, 79, 79, 117, 159},
    {SDL_SCANCODE_DOWN, 80, 80, 145, 160},   {SDL_SCANCODE_PAGEDOWN, 81, 81, 118, 161},
    {SDL_SCANCODE_INSERT, 82, 82, 146, 162}, {SDL_SCANCODE_DELETE, 83, 83, 147, 163},
};

// Keypad keys that act as the cursor block when NumLock is off (or Shift
// is held with NumLock on), as on a PC.
constexpr std::array<std::pair<SDL_Scancode, SDL_Scancode>, 10> kKeypadCursor = {{
    {SDL_SCANCODE_KP_7, SDL_SCANCODE_HOME},
    {SDL_SCANCODE_KP_8, SDL_SCANCODE_UP},
    {SDL_SCANCODE_KP_9, SDL_SCANCODE_PAGEUP},
    {SDL_SCANCODE_KP_4, SDL_SCANCODE_LEFT},
    {SDL_SCANCODE_KP_6, SDL_SCANCODE_RIGHT},
    {SDL_SCANCODE_KP_1, SDL_SCANCODE_END},
    {SDL_SCANCODE_KP_2, SDL_SCANCODE_DOWN},
    {SDL_SCANCODE_KP_3, SDL_SCANCODE_PAGEDOWN},
    {SDL_SCANCODE_KP_0, SDL_SCANCODE_INSERT},
    {SDL_SCANCODE_KP_PERIOD, SDL_SCANCODE_DELETE},
}};

// PC scan codes of the letter keys A..Z.
constexpr uint8_t kLetterScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous_actions[std::size(kWatchedSignals)];
volatile sig_atomic_t wake_fd = -1;
// The first signal caught while the display was open and not yet handed to
// the program as a quit.
volatile sig_atomic_t caught_signal = 0;

void OnSignal(int signo) {
  const int saved_errno = errno;
  if (caught_signal == 0) caught_signal = signo;
  const auto byte = static_cast<unsigned char>(signo);
  const int fd = wake_fd;
  if (fd >= 0 && write(fd, &byte, 1) < 0) {
    // A full pipe already holds a wake-up; nothing else a handler may do.
  }
  errno = saved_errno;
}

// Letter 0..25 of a key: by the layout's character where it is a Latin
// letter, else by the key's position (a Russian layout gives Cyrillic).
int KeyLetter(const SDL_Keysym& keysym) {
  if (keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) return keysym.sym - SDLK_a;
  if (keysym.scancode >= SDL_SCANCODE_A && keysym.scancode <= SDL_SCANCODE_Z) {
    return keysym.scancode - SDL_SCANCODE_A;
  }
  return -1;
}

// Decodes UTF-8; malformed bytes are skipped.
std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i++]);
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    if (extra < 0) continue;
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    bool ok = true;
    for (; extra > 0; --extra) {
      if (i >= utf8.size() || (static_cast<uint8_t>(utf8[i]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<uint8_t>(utf8[i++]) & 0x3F);
    }
    if (ok) out += cp;
  }
  return out;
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
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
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
  pending_.clear();
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  video_started_ = false;
  // The program never saw this signal: let it act as it would have without us.
  if (caught_signal != 0) {
    const int signo = caught_signal;
    caught_signal = 0;
    std::raise(signo);
  }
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
  const int scale = std::max(1, std::min(target->w / width_, target->h / height_));
  const int left = (target->w - width_ * scale) / 2;
  const int top = (target->h - height_ * scale) / 2;
  std::array<uint32_t, 16> mapped;
  for (size_t i = 0; i < mapped.size(); ++i) {
    mapped[i] = SDL_MapRGB(target->format, kPalette[i].r, kPalette[i].g, kPalette[i].b);
  }
  if (whole_window) SDL_FillRect(target, nullptr, mapped[0]);

  if (target->format->BytesPerPixel == 4) {
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    const int x_begin = std::max(0, -left);
    const int x_end = std::min(width_ * scale, target->w - left);
    for (int y = first; y <= last; ++y) {
      const uint8_t* row = &shown_[static_cast<size_t>(y) * width_];
      for (int dy = 0; dy < scale; ++dy) {
        const int ty = top + y * scale + dy;
        if (ty < 0 || ty >= target->h) continue;
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) +
                                                static_cast<size_t>(ty) * target->pitch) + left;
        for (int sx = x_begin; sx < x_end; ++sx) out[sx] = mapped[row[sx / scale]];
      }
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  } else {
    // Rare pixel formats: let SDL convert a band and stretch it (nearest).
    SDL_Surface* band = SDL_CreateRGBSurfaceWithFormat(0, width_, last - first + 1, 32,
                                                       SDL_PIXELFORMAT_ARGB8888);
    if (band == nullptr) return;
    for (int y = first; y <= last; ++y) {
      auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(band->pixels) +
                                              static_cast<size_t>(y - first) * band->pitch);
      for (int x = 0; x < width_; ++x) {
        const Rgb c = kPalette[shown_[static_cast<size_t>(y) * width_ + x]];
        out[x] = 0xFF000000u | c.r << 16 | c.g << 8 | c.b;
      }
    }
    SDL_Rect to{left, top + first * scale, width_ * scale, (last - first + 1) * scale};
    SDL_BlitScaled(band, nullptr, target, &to);
    SDL_FreeSurface(band);
  }

  if (whole_window) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  SDL_Rect strip{std::max(0, left), std::max(0, top + first * scale),
                 std::min(width_ * scale, target->w), (last - first + 1) * scale};
  strip.h = std::min(strip.h, target->h - strip.y);
  if (strip.h > 0) SDL_UpdateWindowSurfaceRects(window_, &strip, 1);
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
      if (event.kind == EventKind::kQuit) caught_signal = 0;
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
  const bool shift = (keysym.mod & KMOD_SHIFT) != 0;
  const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
  const bool left_alt = (keysym.mod & KMOD_LALT) != 0;
  const bool alt = (keysym.mod & KMOD_ALT) != 0;
  SDL_Scancode scancode = keysym.scancode;
  const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_RETURN2 ||
                     scancode == SDL_SCANCODE_KP_ENTER;

  if (enter && alt) {
    if (key.repeat == 0) {
      const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
      SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    DropFollowingText();
    return;
  }
  if (ctrl && (scancode == SDL_SCANCODE_PAUSE || keysym.sym == SDLK_PAUSE)) {
    Push({EventKind::kCtrlBreak, 0, false, 0});
    DropFollowingText();
    return;
  }
  if (((keysym.mod & KMOD_NUM) == 0) != shift) {
    for (const auto& [keypad, cursor] : kKeypadCursor) {
      if (scancode == keypad) scancode = cursor;
    }
  }
  for (const ExtendedKey& entry : kExtendedKeys) {
    if (entry.key != scancode) continue;
    const uint8_t code = alt ? entry.alt : ctrl ? entry.ctrl : shift ? entry.shift : entry.plain;
    Push({EventKind::kKey, code, true, 0});
    DropFollowingText();
    return;
  }

  uint8_t code = 0;
  bool extended = false;
  if (enter) {
    code = 13;
  } else if (scancode == SDL_SCANCODE_ESCAPE) {
    code = 27;
  } else if (scancode == SDL_SCANCODE_BACKSPACE) {
    code = 8;
  } else if (scancode == SDL_SCANCODE_TAB) {
    code = shift ? 15 : 9;
    extended = shift;
  } else if (const int letter = KeyLetter(keysym); letter >= 0 && (alt || ctrl)) {
    std::string text;
    // Right Alt alone may be AltGr typing a character of its own: let it be.
    if (!left_alt && !ctrl && FollowingText(text) && !IsOwnCharacter(text, keysym.sym)) return;
    if (alt) {
      code = kLetterScanCodes[letter];
      extended = true;
    } else if (letter == 'c' - 'a') {
      Push({EventKind::kCtrlBreak, 0, false, 0});
      DropFollowingText();
      return;
    } else {
      code = static_cast<uint8_t>(letter + 1);
    }
  }
  if (code != 0) Push({EventKind::kKey, code, extended, 0});
  // Under Ctrl or Alt a PC types no character, whatever X11 makes of it.
  if (code != 0 || ctrl || left_alt) DropFollowingText();
}

void SdlHost::HandleText(const char* utf8) {
  for (const char32_t cp : DecodeUtf8(utf8)) {
    if (cp < 0x20 || cp == 0x7F) continue;
    // A character a PC keyboard cannot type in code page 866 is not a key.
    const int code = UnicodeToCp866(cp);
    if (code >= 0x20) Push({EventKind::kKey, static_cast<uint8_t>(code), false, 0});
  }
}

void SdlHost::StartSignalWatch() {
  if (signal_thread_.joinable() || pipe2(signal_pipe_, O_CLOEXEC) != 0) return;
  // The handler must never block on a full pipe.
  fcntl(signal_pipe_[1], F_SETFL, fcntl(signal_pipe_[1], F_GETFL) | O_NONBLOCK);
  caught_signal = 0;
  wake_fd = signal_pipe_[1];
  signal_thread_ = std::thread([read_fd = signal_pipe_[0], type = signal_event_type_] {
    sigset_t mask;
    sigemptyset(&mask);
    for (const int signo : kWatchedSignals) sigaddset(&mask, signo);
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
    for (;;) {
      unsigned char byte = 0;
      const ssize_t n = read(read_fd, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || byte == 0) return;
      // SDL_PushEvent is safe from a thread and wakes SDL_WaitEvent.
      SDL_Event sdl_event{};
      sdl_event.type = type != static_cast<uint32_t>(-1) ? type : static_cast<uint32_t>(SDL_QUIT);
      sdl_event.user.code = byte;
      SDL_PushEvent(&sdl_event);
    }
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kWatchedSignals); ++i) {
    sigaction(kWatchedSignals[i], &action, &previous_actions[i]);
  }
}

void SdlHost::StopSignalWatch() {
  if (!signal_thread_.joinable()) return;
  for (size_t i = 0; i < std::size(kWatchedSignals); ++i) {
    sigaction(kWatchedSignals[i], &previous_actions[i], nullptr);
  }
  wake_fd = -1;
  const unsigned char stop = 0;
  while (write(signal_pipe_[1], &stop, 1) < 0 && errno == EINTR) {
  }
  signal_thread_.join();
  close(signal_pipe_[0]);
  close(signal_pipe_[1]);
  signal_pipe_[0] = signal_pipe_[1] = -1;
}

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

bool SdlHost::TerminalWrite(const std::string& utf8) {
  const char* data = utf8.data();
  size_t left = utf8.size();
  while (left > 0) {
    const ssize_t n = write(STDOUT_FILENO, data, left);
    if (n > 0) {
      data += n;
      left -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking standard output: wait until it takes more.
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      if (poll(&out, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool SdlHost::TerminalReadLine(std::string& utf8_line) {
  if (!std::getline(std::cin, utf8_line)) return false;
  if (!utf8_line.empty() && utf8_line.back() == '\r') utf8_line.pop_back();
  return true;
}

}  // namespace kalvendo::platform
