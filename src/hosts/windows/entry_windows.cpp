// The entry's needs on Windows: the command line read afresh as UTF-16 (the
// argv the C runtime gives is in the ANSI code page and loses Cyrillic), the
// standard streams of win32_console.hpp, today from GetLocalTime, and the
// Win32 window as the interactive host.
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include "hosts/entry.hpp"
#include "hosts/windows/win32_console.hpp"
#include "hosts/windows/win32_host.hpp"
#include "text/utf16.hpp"

namespace kalvendo::hosts {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    arguments.push_back(WideToUtf8(wide[i]));
  }
  LocalFree(wide);
  return arguments;
}

pc::HostDate SystemToday() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  return {local.wYear, local.wMonth, local.wDay};
}

bool WriteStdout(std::string_view utf8) { return StandardWrite(kStdout, utf8); }
bool WriteStderr(std::string_view utf8) { return StandardWrite(kStderr, utf8); }

std::unique_ptr<pc::Host> MakeInteractiveHost() { return std::make_unique<Win32Host>(); }

}  // namespace kalvendo::hosts
