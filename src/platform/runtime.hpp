// The run-time services the program stands on: leaving the program from deep
// inside a blocking call, the run-time error report, and console reads and
// writes each followed by a check of the console's I/O error state.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace kalvendo::platform {

// Thrown to end the program; the entry point closes the display, then writes
// `report` (code page 866) to the terminal and exits with `status`.
struct Halt {
  int status = 0;
  std::string report;
};

constexpr int kReadError = 100;
constexpr int kWriteError = 101;

// "Runtime error NNN at XXXX:YYYY." with its line end; the location is the
// source file (hashed) and line of the failing check.
std::string RunErrorReport(int code, const std::source_location& where);
[[noreturn]] void RunError(int code, const std::source_location& where = std::source_location::current());

// Stops with the run-time error report if the last console read or write failed.
void IoCheck(const std::source_location& where = std::source_location::current());

// Console writes and reads with their check.
void ConWrite(std::string_view cp866, const std::source_location& where = std::source_location::current());
void ConWriteLn(std::string_view cp866 = {}, const std::source_location& where = std::source_location::current());
std::string ConReadLine(const std::source_location& where = std::source_location::current());

}  // namespace kalvendo::platform
