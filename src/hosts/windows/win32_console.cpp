// The standard streams of a Windows program; see win32_console.hpp.
#include "hosts/windows/win32_console.hpp"

#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "text/utf16.hpp"

namespace kalvendo::hosts {

namespace {

// The stream's handle: the one the program was given, else the parent's
// console, attached to once for all three.
HANDLE StreamHandle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) return handle;
  static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  if (!attached) return nullptr;
  const bool input = which == STD_INPUT_HANDLE;
  handle = CreateFileW(input ? L"CONIN$" : L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  SetStdHandle(which, handle);
  return handle;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

void SetErrno(DWORD error) {
  switch (error) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      errno = EPIPE;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_INVALID_HANDLE:
      errno = EBADF;
      break;
    default:
      errno = EIO;
  }
}

bool WriteAll(HANDLE handle, std::string_view utf8) {
  if (IsConsole(handle)) {
    const std::u16string wide = Utf8ToUtf16(utf8);
    const auto* data = reinterpret_cast<const wchar_t*>(wide.data());
    size_t left = wide.size();
    while (left > 0) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 8192));
      if (!WriteConsoleW(handle, data, chunk, &written, nullptr) || written == 0) {
        SetErrno(GetLastError());
        return false;
      }
      data += written;
      left -= written;
    }
    return true;
  }
  const char* data = utf8.data();
  size_t left = utf8.size();
  while (left > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 1 << 20));
    if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) {
      SetErrno(GetLastError());
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}

// Bytes of standard input read but not yet handed out as lines.
std::string input_buffer;

// The next piece of standard input as UTF-8; false at its end or on error.
bool ReadSome(HANDLE handle, std::string& utf8) {
  if (IsConsole(handle)) {
    wchar_t chunk[1024];
    DWORD got = 0;
    if (!ReadConsoleW(handle, chunk, 1024, &got, nullptr) || got == 0) return false;
    // Ctrl+Z at the start of a line is the console's end of input.
    if (chunk[0] == 26) return false;
    static Utf16Joiner joiner;
    utf8.clear();
    for (DWORD i = 0; i < got; ++i) utf8 += joiner.Take(static_cast<char16_t>(chunk[i]));
    return true;
  }
  char chunk[4096];
  DWORD got = 0;
  if (!ReadFile(handle, chunk, sizeof chunk, &got, nullptr) || got == 0) return false;
  utf8.assign(chunk, got);
  return true;
}

}  // namespace

bool StandardWrite(StandardStream stream, std::string_view utf8) {
  HANDLE handle = StreamHandle(stream == kStdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr) {
    errno = EBADF;
    return false;
  }
  return WriteAll(handle, utf8);
}

bool StandardReadLine(std::string& utf8_line) {
  utf8_line.clear();
  HANDLE handle = StreamHandle(STD_INPUT_HANDLE);
  bool got_any = false;
  for (;;) {
    const size_t end = input_buffer.find('\n');
    const size_t take = end == std::string::npos ? input_buffer.size() : end;
    if (utf8_line.size() < kMaxStandardLine) {
      utf8_line.append(input_buffer, 0, std::min(take, kMaxStandardLine - utf8_line.size()));
    }
    got_any = got_any || !input_buffer.empty();
    if (end != std::string::npos) {
      input_buffer.erase(0, end + 1);
      break;
    }
    input_buffer.clear();
    if (handle == nullptr || !ReadSome(handle, input_buffer)) {
      // End of input: a last line without its end still counts.
      if (!got_any) return false;
      break;
    }
  }
  if (!utf8_line.empty() && utf8_line.back() == '\r') utf8_line.pop_back();
  return true;
}

}  // namespace kalvendo::hosts
