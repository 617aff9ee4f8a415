// Leaving the program from deep inside a blocking call, and the run-time
// error report. Below the console, which halts on Ctrl+Break and fails its
// reads and writes with these codes.
#pragma once

#include <string>

namespace kalvendo::pc {

// Thrown to end the program; the entry point closes the display, then writes
// `report` (code page 866) to the terminal and exits with `status`.
struct Halt {
  int status = 0;
  std::string report;
};

// Where a check stands in the source. Filled by default arguments at the
// call, like std::source_location, but with builtins every compiler here has.
struct SourcePlace {
  const char* file;
  unsigned line;
  static constexpr SourcePlace Here(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

constexpr int kReadError = 100;
constexpr int kWriteError = 101;

// "Runtime error NNN at XXXX:YYYY." with its line end; the location is the
// source file (hashed) and line of the failing check.
std::string RunErrorReport(int code, SourcePlace where);
[[noreturn]] void RunError(int code, SourcePlace where = SourcePlace::Here());

}  // namespace kalvendo::pc
