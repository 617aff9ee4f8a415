// The run-time error report.
#include "pc/halt.hpp"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace kalvendo::pc {

namespace {

// A stable 16-bit tag for a source file, so a report names the same place in
// every build.
uint16_t FileTag(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  uint32_t hash = 2166136261u;
  for (char c : path) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  return static_cast<uint16_t>(hash ^ (hash >> 16));
}

}  // namespace

std::string RunErrorReport(int code, SourcePlace where) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", code & 0xFFFF,
                FileTag(where.file), where.line & 0xFFFFu);
  return text;
}

void RunError(int code, SourcePlace where) { throw Halt{code, RunErrorReport(code, where)}; }

}  // namespace kalvendo::pc
