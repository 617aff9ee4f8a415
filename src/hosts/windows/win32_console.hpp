// Standard output, error and input as the Windows program was started with
// them. A GUI-subsystem program gets no console of its own (none appears
// from the Start menu or Explorer), so when it was typed in cmd.exe or
// PowerShell and its streams were not redirected, it attaches to that
// console. A console is written as text (WriteConsoleW: Cyrillic intact
// whatever the console's code page), a pipe or a file gets the UTF-8 bytes,
// the same bytes as on Linux.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kalvendo::hosts {

enum StandardStream { kStdout, kStderr };

// All of the text to the stream; false when that fails, with errno set as a
// POSIX write would (EPIPE, ENOSPC, EBADF, EIO).
bool StandardWrite(StandardStream stream, std::string_view utf8);

// One line from standard input, without "\n" or "\r\n"; false at end of
// input or on error. At most kMaxStandardLine bytes of a line are kept.
constexpr size_t kMaxStandardLine = 4096;
bool StandardReadLine(std::string& utf8_line);

}  // namespace kalvendo::hosts
