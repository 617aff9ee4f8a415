// The entry's needs on POSIX: argv as it is, standard streams as bytes, and
// the window, else the terminal (host_choice.hpp).
#include <cstdio>

#include "hosts/entry.hpp"
#include "hosts/host_choice.hpp"
#include "hosts/posix/posix_host.hpp"

namespace kalvendo::hosts {

namespace {}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

pc::HostDate SystemToday() { return PosixToday(); }

bool WriteStdout(std::string_view utf8) {
  return std::fwrite(utf8.data(), 1, utf8.size(), stdout) == utf8.size() &&
         std::fflush(stdout) == 0;
}

bool WriteStderr(std::string_view utf8) {
  return std::fprintf(stderr, "%.*s", static_cast<int>(utf8.size()), utf8.data()) >= 0;
}

std::unique_ptr<pc::Host> MakeInteractiveHost() { return std::make_unique<HostChoice>(); }

}  // namespace kalvendo::hosts
