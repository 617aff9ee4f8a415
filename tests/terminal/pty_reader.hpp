// Reading a program's output on the master side of its pseudo-terminal, for
// the test tools that play the terminal.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace kalvendo::testing {

// Appends what the program writes for ms milliseconds to out. After each
// read, answer(from) is called with the offset where the new bytes begin,
// so the caller can answer a question the program asked (false stops the
// reading). Stops early when the program's side is gone.
template <typename Answer>
void ReadPty(int master, std::string& out, int ms, Answer&& answer) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd in{master, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[65536];
    const ssize_t n = read(master, chunk, sizeof chunk);
    if (n <= 0) return;
    const size_t from = out.size();
    out.append(chunk, static_cast<size_t>(n));
    if (!answer(from)) return;
  }
}

}  // namespace kalvendo::testing
