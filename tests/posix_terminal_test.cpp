// Text mode's terminal on standard input: lines as typed, and an endless
// line that costs no more than its kept part.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "hosts/posix/posix_host.hpp"

namespace kalvendo::testing {
namespace {

using namespace pc;
using namespace hosts;

// Standard input replaced by a pipe fed from a thread for one test.
class PipedStdin : public ::testing::Test {
 protected:
  void Feed(std::string bytes) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    saved_stdin_ = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    writer_ = std::thread([fd = fds[1], bytes = std::move(bytes)] {
      for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      close(fd);
    });
  }
  void TearDown() override {
    if (writer_.joinable()) writer_.join();
    if (saved_stdin_ >= 0) {
      dup2(saved_stdin_, STDIN_FILENO);
      close(saved_stdin_);
    }
  }

  int saved_stdin_ = -1;
  std::thread writer_;
};

TEST_F(PipedStdin, LinesComeWithoutTheirEndsAndAnEndlessLineIsCut) {
  const std::string endless(8 * 1024 * 1024, '7');
  Feed("c:\\bgi\r\n\n" + endless + "\nafter\nlast without an end");
  std::string line;
  ASSERT_TRUE(PosixTerminalReadLine(line));
  EXPECT_EQ(line, "c:\\bgi");
  ASSERT_TRUE(PosixTerminalReadLine(line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(PosixTerminalReadLine(line));
  EXPECT_EQ(line, endless.substr(0, kMaxTerminalLine));
  ASSERT_TRUE(PosixTerminalReadLine(line));
  EXPECT_EQ(line, "after");  // the rest of the long line was dropped, not taken as lines
  ASSERT_TRUE(PosixTerminalReadLine(line));
  EXPECT_EQ(line, "last without an end");
  EXPECT_FALSE(PosixTerminalReadLine(line));
}

}  // namespace
}  // namespace kalvendo::testing
