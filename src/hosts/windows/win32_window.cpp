// The Win32 window itself: its class and procedure, its first size (a whole
// factor of the picture in 85% of the monitor's work area, as on X11), the
// DIB section behind it, the DPI (the manifest makes the program per-monitor
// aware, so the window is in the monitor's own pixels and is resized to
// Windows' suggestion when it moves to a monitor of another DPI), full
// screen on the window's monitor and back, and the ends Windows announces.
#include <algorithm>

#include "hosts/common/scaler.hpp"
#include "hosts/windows/win32_host.hpp"

namespace kalvendo::hosts {

namespace {

constexpr const wchar_t* kClassName = L"KalvendoWindow";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* host = reinterpret_cast<Win32Host*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (host == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return host->HandleMessage(window, message, wparam, lparam);
}

// The calls of Windows 10 that older systems lack, looked up once.
struct DpiCalls {
  UINT(WINAPI* dpi_for_window)(HWND) = nullptr;
  BOOL(WINAPI* adjust_for_dpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
  DpiCalls() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return;
    dpi_for_window = reinterpret_cast<decltype(dpi_for_window)>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")));
    adjust_for_dpi = reinterpret_cast<decltype(adjust_for_dpi)>(
        reinterpret_cast<void*>(GetProcAddress(user32, "AdjustWindowRectExForDpi")));
  }
};

const DpiCalls& Dpi() {
  static const DpiCalls calls;
  return calls;
}

// The outer size of a window whose client area is width x height.
SIZE OuterSize(HWND window, int width, int height) {
  RECT rect{0, 0, width, height};
  const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
  if (Dpi().dpi_for_window != nullptr && Dpi().adjust_for_dpi != nullptr) {
    Dpi().adjust_for_dpi(&rect, style, FALSE, ex_style, Dpi().dpi_for_window(window));
  } else {
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  }
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

bool Win32Host::OpenDisplay(int width, int height, std::string& why) {
  if (window_ != nullptr) {
    if (width == width_ && height == height_) return true;
    CloseDisplay();
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  if (!GetClassInfoExW(instance, kClassName, &window_class)) {
    // A DC of the window's own: each blink draws through it without Windows
    // working out the window's visible region anew.
    window_class.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    window_class.lpfnWndProc = WindowProcedure;
    window_class.hInstance = instance;
    // The program's icon from its resources (id 1), where it has one.
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    window_class.hIconSm = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    window_class.lpszClassName = kClassName;
    if (RegisterClassExW(&window_class) == 0) {
      why = "could not register the window's class (error " + std::to_string(GetLastError()) + ")";
      return false;
    }
  }
  width_ = width;
  height_ = height;
  shown_.assign(static_cast<size_t>(width) * height, 0);
  compare_all_due_ = true;
  window_ = CreateWindowExW(0, kClassName, kTitle, kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            width, height, nullptr, nullptr, instance, this);
  if (window_ == nullptr) {
    why = "could not open a window (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // On the monitor under the pointer, where the person is looking.
  POINT pointer{0, 0};
  GetCursorPos(&pointer);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  const int work_width = work.right - work.left, work_height = work.bottom - work.top;
  const int scale = OpeningFactor(width, height, work_width, work_height);
  const SIZE outer = OuterSize(window_, width * scale, height * scale);
  SetWindowPos(window_, nullptr, work.left + std::max<LONG>(0, (work_width - outer.cx) / 2),
               work.top + std::max<LONG>(0, (work_height - outer.cy) / 2), outer.cx, outer.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ResizeCanvas();
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  UpdateWindow(window_);
  return true;
}

void Win32Host::CloseDisplay() {
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  window_ = nullptr;
  if (canvas_dc_ != nullptr) {
    SelectObject(canvas_dc_, canvas_old_);
    DeleteDC(canvas_dc_);
  }
  if (canvas_ != nullptr) DeleteObject(canvas_);
  canvas_dc_ = nullptr;
  canvas_ = nullptr;
  canvas_old_ = nullptr;
  pixels_ = nullptr;
  canvas_width_ = canvas_height_ = 0;
  scaler_ = Scaler();
  pending_.Clear();
  fullscreen_ = false;
  title_until_ms_ = -1;
  notice_.clear();
}

void Win32Host::ResizeCanvas() {
  RECT client{};
  GetClientRect(window_, &client);
  const int width = std::max<LONG>(1, client.right - client.left);
  const int height = std::max<LONG>(1, client.bottom - client.top);
  if (pixels_ != nullptr && width == canvas_width_ && height == canvas_height_) return;
  if (canvas_dc_ == nullptr) {
    HDC screen = GetDC(window_);
    canvas_dc_ = CreateCompatibleDC(screen);
    ReleaseDC(window_, screen);
    if (canvas_dc_ == nullptr) return;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as the scaler writes
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(canvas_dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (canvas == nullptr) return;
  HGDIOBJ previous = SelectObject(canvas_dc_, canvas);
  if (canvas_ != nullptr) {
    DeleteObject(canvas_);
  } else {
    canvas_old_ = previous;
  }
  canvas_ = canvas;
  pixels_ = static_cast<uint32_t*>(bits);
  canvas_width_ = width;
  canvas_height_ = height;
  Redraw();
}

// Borderless over the whole of the window's monitor, taskbar included, and
// back to the window's own place and size.
void Win32Host::ToggleFullscreen() {
  // The title shows again, or stays hidden with nothing new to say.
  notice_.clear();
  if (!fullscreen_) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    windowed_place_.length = sizeof windowed_place_;
    if (!GetWindowPlacement(window_, &windowed_place_) ||
        !GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
      return;
    }
    windowed_style_ = GetWindowLongW(window_, GWL_STYLE);
    fullscreen_ = true;
    SetWindowLongW(window_, GWL_STYLE, (windowed_style_ & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
    const RECT& whole = monitor.rcMonitor;
    SetWindowPos(window_, HWND_TOP, whole.left, whole.top, whole.right - whole.left,
                 whole.bottom - whole.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  } else {
    fullscreen_ = false;
    SetWindowLongW(window_, GWL_STYLE, windowed_style_);
    SetWindowPlacement(window_, &windowed_place_);
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  ResizeCanvas();
  Redraw();
}

LRESULT Win32Host::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      if (canvas_dc_ != nullptr) {
        const RECT& area = paint.rcPaint;
        BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, canvas_dc_,
               area.left, area.top, SRCCOPY);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      // The picture covers the whole client area, black bands included.
      return 1;
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) ResizeCanvas();
      return 0;
    case WM_GETMINMAXINFO: {
      // Below 1x the picture can only be averaged, greyer than itself.
      if (width_ > 0 && !fullscreen_) {
        const SIZE outer = OuterSize(window, width_, height_);
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMinTrackSize = POINT{outer.cx, outer.cy};
      }
      return 0;
    }
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      pending_.Push({pc::EventKind::kQuit, 0, false, 0});
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // Windows may end the process as soon as this returns: it ends here,
      // with the status a hang-up or a SIGTERM gives on POSIX.
      if (wparam != FALSE) {
        ExitProcess((lparam & ENDSESSION_LOGOFF) != 0 ? kLogOffStatus : kShutDownStatus);
      }
      return 0;
    case WM_SYSCOMMAND:
      // Alt or F10 alone would open the window's menu and take the keys
      // after them; Alt+Space still opens it.
      if ((wparam & 0xFFF0) == SC_KEYMENU && lparam != VK_SPACE) return 0;
      break;
    case WM_CHAR:
      HandleChar(static_cast<wchar_t>(wparam));
      return 0;
    case WM_SYSCHAR:
      // Alt with a key that gave no code: no beep, no menu.
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Windows keeps PrintScreen's key-down for its own screenshot.
      if (wparam == VK_SNAPSHOT) {
        if (!print_screen_down_) SaveScreen();
        print_screen_down_ = false;
        return 0;
      }
      break;
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT && pointer_hidden_) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
      if (pointer_hidden_) {
        pointer_hidden_ = false;
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace kalvendo::hosts
