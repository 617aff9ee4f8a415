// The entry: answers --help and --version without touching any display,
// otherwise runs the program in its window, or in the terminal where no
// window system is there (see host_choice.hpp).
#include <cstdio>
#include <cstring>

#include "app/kalvendo.hpp"
#include "hosts/host_choice.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: kalvendo [--help | --version]\n"
    "A biorhythm calculator: type your date of birth and a date, and see the\n"
    "day count, whether each cycle is in its upper or lower half, and the chart.\n"
    "With no option it opens its window (or, without a window system, asks in\n"
    "the terminal). See kalvendo(1).\n"
    "In the window: F11 or Alt+Enter full screen, PrintScreen or Ctrl+F5 a screenshot.\n";
constexpr const char* kVersion = "Kalvendo 1.0\n";

bool Is(const char* arg, const char* name) { return std::strcmp(arg, name) == 0; }

int Print(const char* text) {
  std::fputs(text, stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const bool help = Is(argv[1], "--help") || Is(argv[1], "-h");
    const bool version = Is(argv[1], "--version");
    if (argc == 2 && help) return Print(kUsage);
    if (argc == 2 && version) return Print(kVersion);
    const char* bad = (help || version) ? argv[2] : argv[1];
    std::fprintf(stderr, "kalvendo: %s '%s'\n",
                 bad[0] == '-' ? "unknown option" : "unexpected argument", bad);
    std::fputs(kUsage, stderr);
    return 2;
  }
  kalvendo::platform::HostChoice host;
  return kalvendo::Run(host);
}
