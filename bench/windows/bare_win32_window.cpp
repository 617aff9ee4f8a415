// The anchor for the Windows program's figures: the least a Win32 program
// can do to show what Kalvendo shows while its prompt blinks. It opens a
// window with a 640x480 client area, paints it black with a light grey block
// in its top left corner on the first frame (what the measurement waits
// for), then repaints a prompt-sized strip five times a second from a 32-bit
// DIB, sleeping in MsgWaitForMultipleObjects in between, as the program
// does. Built statically like the program. Runs until it is closed.
#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kStripWidth = 320, kStripHeight = 8, kStripTop = kHeight - 20;
std::vector<uint32_t> pixels(kWidth* kHeight, 0);

void Show(HWND window, const RECT& rect) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = GetDC(window);
  SetDIBitsToDevice(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                    rect.left, kHeight - rect.bottom, 0, kHeight, pixels.data(), &info,
                    DIB_RGB_COLORS);
  ReleaseDC(window, dc);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      Show(window, RECT{0, 0, kWidth, kHeight});
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 16; ++x) pixels[y * kWidth + x] = 0xAAAAAA;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.lpszClassName = L"BareWindow";
  RegisterClassW(&window_class);
  RECT frame{0, 0, kWidth, kHeight};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowW(L"BareWindow", L"bare", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                              nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, show);
  UpdateWindow(window);

  const RECT strip{0, kStripTop, kStripWidth, kStripTop + kStripHeight};
  ULONGLONG next_ms = GetTickCount64() + 200;
  for (int colour = 7;; colour = colour == 14 ? 7 : colour + 1) {
    const ULONGLONG now = GetTickCount64();
    const DWORD wait_ms = next_ms > now ? static_cast<DWORD>(next_ms - now) : 0;
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, wait_ms, QS_ALLINPUT) == WAIT_OBJECT_0) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return 0;
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      continue;
    }
    next_ms += 200;
    const uint32_t level = 0x40 + colour * 0x10;
    for (int y = strip.top; y < strip.bottom; ++y)
      for (int x = strip.left; x < strip.right; ++x) pixels[y * kWidth + x] = level * 0x010101;
    Show(window, strip);
  }
}
