// What the entry needs of the system it runs on, beside the program: the
// command line as UTF-8, today's date for --report, standard output and
// error, and the host an interactive run shows the program on. POSIX
// (entry_posix.cpp) and Windows (windows/entry_windows.cpp) each give these,
// so one main serves both.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host.hpp"

namespace kalvendo::hosts {

// The arguments after the program's name, in UTF-8 (on Windows read afresh
// as the UTF-16 the system keeps them in; argv is in the ANSI code page).
std::vector<std::string> CommandLineArguments(int argc, char** argv);
// The local calendar date.
pc::HostDate SystemToday();
// All of the text to standard output (or standard error) and flushed; false
// when that fails. A console shows it as text, a pipe or file gets the
// UTF-8 bytes.
bool WriteStdout(std::string_view utf8);
bool WriteStderr(std::string_view utf8);
// The window where one can be opened, else whatever the system offers.
std::unique_ptr<pc::Host> MakeInteractiveHost();

}  // namespace kalvendo::hosts
