// A test helper for the window's test: ends the Windows session for the
// program's window as Windows does at a log-off or a shut-down, asking
// first (WM_QUERYENDSESSION) and then telling it (WM_ENDSESSION), with the
// flags of the end asked for. Wine's own end of a session is a shut-down
// only.
//
//   end_session.exe logoff|shutdown   -> 0 once the window was told
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 ||
      (std::wcscmp(argv[1], L"logoff") != 0 && std::wcscmp(argv[1], L"shutdown") != 0)) {
    std::fputs("usage: end_session logoff|shutdown\n", stderr);
    return 2;
  }
  const LPARAM flags = std::wcscmp(argv[1], L"logoff") == 0 ? ENDSESSION_LOGOFF : 0;
  HWND window = FindWindowW(L"KalvendoWindow", nullptr);
  if (window == nullptr) {
    std::fputs("end_session: no Kalvendo window\n", stderr);
    return 1;
  }
  DWORD_PTR answer = FALSE;
  if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, flags, SMTO_ABORTIFHUNG, 10000, &answer) ==
          0 ||
      answer == FALSE) {
    std::fputs("end_session: the window did not agree to end\n", stderr);
    return 1;
  }
  // The program may end inside the message, which then gets no answer.
  SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, flags, SMTO_ABORTIFHUNG, 10000, &answer);
  return 0;
}
