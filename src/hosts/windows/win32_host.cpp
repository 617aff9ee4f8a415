// The Win32 window's life cycle: presenting frames, drawing them into the
// DIB section and the wait for events. Only the rows that changed since the
// last present are scaled and sent, so a blinking prompt costs a strip of
// the window; the wait sleeps in MsgWaitForMultipleObjectsEx until a
// message or the deadline, so a question costs no CPU. The clocks, the date
// and the seed are Windows' own.
#include "hosts/windows/win32_host.hpp"

#include <algorithm>
#include <array>
#include <climits>

#include "hosts/common/changed_rows.hpp"
#include "hosts/common/notice.hpp"
#include "hosts/windows/win32_console.hpp"

namespace kalvendo::hosts {

Win32Host::Win32Host() {
  QueryPerformanceFrequency(&counter_frequency_);
  QueryPerformanceCounter(&counter_start_);
}

Win32Host::~Win32Host() { CloseDisplay(); }

void Win32Host::Present(const pc::Frame& frame) {
  if (window_ == nullptr) return;
  const pc::Surface& surface = frame.surface;
  shown_console_ = frame.console;
  if (surface.Width() != width_ || surface.Height() != height_) return;
  const RowSpan changed = CopyChangedRows(surface, shown_);
  if (changed.first <= changed.last) DrawRows(changed.first, changed.last, false);
}

void Win32Host::Redraw() {
  if (window_ != nullptr) DrawRows(0, height_ - 1, true);
}

void Win32Host::DrawRows(int first, int last, bool whole_window) {
  if (pixels_ == nullptr) return;
  const PictureRect rect = FitPicture(width_, height_, canvas_width_, canvas_height_);
  const PictureRect& before = scaler_.Rect();
  if (rect.x != before.x || rect.y != before.y || rect.width != before.width ||
      rect.height != before.height) {
    whole_window = true;
  }
  scaler_.Prepare(width_, height_, rect);
  // A 32-bit DIB's pixel is 0x00RRGGBB.
  std::array<uint32_t, 16> colours;
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = static_cast<uint32_t>(pc::kPalette[i].r) << 16 |
                 static_cast<uint32_t>(pc::kPalette[i].g) << 8 | pc::kPalette[i].b;
  }
  const size_t pitch = static_cast<size_t>(canvas_width_);
  if (whole_window) {
    std::fill_n(pixels_, pitch * static_cast<size_t>(canvas_height_), colours[0]);
    first = 0;
    last = height_ - 1;
  }
  const RowSpan span = scaler_.DrawRows(shown_.data(), colours, pixels_, pitch, first, last);
  // On top of the picture, in the window only: never in shown_.
  const PictureRect notice = DrawNotice(notice_, rect, height_, pixels_, canvas_width_,
                                        canvas_height_, pitch, colours[0], colours[15]);
  GdiFlush();
  HDC dc = GetDC(window_);
  if (dc == nullptr) return;
  if (whole_window) {
    BitBlt(dc, 0, 0, canvas_width_, canvas_height_, canvas_dc_, 0, 0, SRCCOPY);
  } else {
    if (span.first <= span.last) {
      BitBlt(dc, rect.x, span.first, rect.width, span.last - span.first + 1, canvas_dc_, rect.x,
             span.first, SRCCOPY);
    }
    if (notice.width > 0 && notice.height > 0) {
      BitBlt(dc, notice.x, notice.y, notice.width, notice.height, canvas_dc_, notice.x, notice.y,
             SRCCOPY);
    }
  }
  ReleaseDC(window_, dc);
}

void Win32Host::PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      pending_.Push({pc::EventKind::kQuit, 0, false, static_cast<int>(message.wParam)});
      continue;
    }
    // A key that was taken is not translated: no WM_CHAR follows it, as
    // the SDL window drops the text that follows a key that gave a code.
    const bool key_down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    if (key_down && message.hwnd == window_ && HandleKeyDown(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool Win32Host::WaitEvent(int64_t deadline_ms, pc::HostEvent& event) {
  if (window_ == nullptr) {
    if (deadline_ms == pc::kForever) {
      event = {pc::EventKind::kQuit, 0, false, 0};
      return true;
    }
    for (int64_t now = NowMs(); now < deadline_ms; now = NowMs()) {
      Sleep(static_cast<DWORD>(std::min<int64_t>(deadline_ms - now, INT_MAX)));
    }
    return false;
  }
  for (;;) {
    PumpMessages();
    if (pending_.Pop(event)) return true;
    const int64_t now_ms = NowMs();
    if (title_until_ms_ >= 0 && now_ms >= title_until_ms_) {
      title_until_ms_ = -1;
      if (!notice_.empty()) {
        notice_.clear();
        Redraw();
      }
      SetWindowTextW(window_, kTitle);
    }
    const int64_t wake_ms =
        title_until_ms_ >= 0 ? std::min(deadline_ms, title_until_ms_) : deadline_ms;
    if (deadline_ms != pc::kForever && now_ms >= deadline_ms) return false;
    DWORD timeout = INFINITE;
    if (wake_ms != pc::kForever) {
      timeout = static_cast<DWORD>(std::clamp<int64_t>(wake_ms - now_ms, 0, INFINITE - 1));
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

int64_t Win32Host::NowMs() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const int64_t ticks = now.QuadPart - counter_start_.QuadPart;
  const int64_t frequency = counter_frequency_.QuadPart;
  return ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
}

pc::HostDate Win32Host::Today() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  return {local.wYear, local.wMonth, local.wDay};
}

uint32_t Win32Host::RandomSeed() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  FILETIME wall;
  GetSystemTimeAsFileTime(&wall);
  const uint64_t mixed = static_cast<uint64_t>(counter.QuadPart) ^
                         (static_cast<uint64_t>(wall.dwHighDateTime) << 32 | wall.dwLowDateTime) ^
                         GetCurrentProcessId();
  return static_cast<uint32_t>(mixed ^ (mixed >> 32));
}

bool Win32Host::TerminalWrite(const std::string& utf8) { return StandardWrite(kStdout, utf8); }

bool Win32Host::TerminalReadLine(std::string& utf8_line) { return StandardReadLine(utf8_line); }

}  // namespace kalvendo::hosts
