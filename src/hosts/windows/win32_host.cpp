// The Win32 window's life cycle: presenting frames, drawing them into the
// DIB section and the wait for events. Only what changed since the last
// present, among the rows drawn on, is scaled and sent, so a blinking
// prompt costs a strip of the window; the wait sleeps in
// MsgWaitForMultipleObjectsEx until a message or the deadline, so a question
// costs no CPU. The clocks, the date and the seed are Windows' own.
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
  if (surface.Width() != width_ || surface.Height() != height_) {
    compare_all_due_ = true;  // this frame is not kept: the next compares every row
    return;
  }
  // A blink changes a few rows over the prompt's width: only the area drawn
  // on since the last frame is compared, and only what changed is drawn.
  const TargetArea changed =
      CopyChangedArea(surface, shown_, compare_all_due_ ? WholeArea(surface) : DirtyArea(surface));
  compare_all_due_ = false;
  if (changed.rows.first <= changed.rows.last) DrawArea(changed, false);
}

void Win32Host::Redraw() {
  if (window_ != nullptr) DrawArea({{0, height_ - 1}, {0, width_ - 1}}, true);
}

void Win32Host::DrawArea(TargetArea area, bool whole_window) {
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
    area = {{0, height_ - 1}, {0, width_ - 1}};
  }
  const TargetArea drawn =
      scaler_.DrawArea(shown_.data(), colours, pixels_, pitch, area.rows, area.columns);
  // On top of the picture, in the window only: never in shown_.
  const PictureRect notice = DrawNotice(notice_, rect, height_, pixels_, canvas_width_,
                                        canvas_height_, pitch, colours[0], colours[15]);
  GdiFlush();
  HDC dc = GetDC(window_);
  if (dc == nullptr) return;
  if (whole_window) {
    BitBlt(dc, 0, 0, canvas_width_, canvas_height_, canvas_dc_, 0, 0, SRCCOPY);
  } else {
    if (drawn.rows.first <= drawn.rows.last && drawn.columns.first <= drawn.columns.last) {
      BitBlt(dc, drawn.columns.first, drawn.rows.first,
             drawn.columns.last - drawn.columns.first + 1, drawn.rows.last - drawn.rows.first + 1,
             canvas_dc_, drawn.columns.first, drawn.rows.first, SRCCOPY);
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
  // The queue is looked at only when the wait says something is in it:
  // under Wine every empty look costs a few round trips to its server, and
  // a blink would pay them several times over.
  for (;;) {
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
    // A look with no time to wait, at once after a wait that found
    // nothing, would find nothing either (what comes meanwhile waits for
    // the next wait): a blink asks for a key between its waits.
    if (wake_ms != pc::kForever && wake_ms <= now_ms && found_nothing_ms_ == now_ms) return false;
    DWORD timeout = INFINITE;
    if (wake_ms != pc::kForever) {
      timeout = static_cast<DWORD>(std::clamp<int64_t>(wake_ms - now_ms, 0, INFINITE - 1));
    }
    // MWMO_INPUTAVAILABLE: messages already seen but left in the queue count too.
    if (MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
        WAIT_OBJECT_0) {
      PumpMessages();
      continue;
    }
    found_nothing_ms_ = NowMs();
    if (deadline_ms != pc::kForever && found_nothing_ms_ >= deadline_ms) return false;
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
