// Standard input and output as text mode's terminal, for the hosts that run
// as an ordinary POSIX process.
#pragma once

#include <cstddef>
#include <string>

namespace kalvendo::hosts {

// All bytes to standard output; false when that fails (a closed pipe too).
bool PosixTerminalWrite(const std::string& utf8);

// One line from standard input, without "\n" or "\r\n"; false at end of
// input or on error. At most kMaxTerminalLine bytes of a line are kept, the
// rest of it is read and dropped, so an endless line costs no memory.
constexpr size_t kMaxTerminalLine = 4096;
bool PosixTerminalReadLine(std::string& utf8_line);

}  // namespace kalvendo::hosts
