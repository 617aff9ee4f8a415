// The real program on a pseudo-terminal of our own that behaves as the
// hostile world does:
//   stalled  the terminal stops reading while the program draws (a resize
//            storm); SIGTERM must still end it within the signal grace time,
//            with the terminal's modes as they were before it started.
//   grows    a sixel terminal too small for the picture in pixels (480x312,
//            xterm's 80x24) gets text and symbols; grown, pixels; shrunk, symbols.
//   slow     a terminal on a link that turns slow, reading 200 bytes a
//            second after answering quickly at the blinking prompt: the
//            program must not fall behind it, so the Esc's leave sequence
//            comes within 3 s (600 bytes) of the Esc. Before that, the
//            screen drawn again on a resize is asked after within about a
//            second, not at the quick pace.
//   late     the terminal answers the program's question at start only after
//            the program stopped waiting for it, its Esc apart from the rest:
//            neither is typed (the year typed before it is kept).
//   split    at the blinking prompt, an answer's Esc comes apart from its
//            rest: it is not the Esc key (the program goes on), and Esc
//            pressed after it still ends the program.
//   KOI8-R, IBM866  in a locale of that set (LC_ALL and LOCPATH as given):
//            the screen arrives in it, with the chart's blocks, and н typed
//            in it answers yes.
//
// usage: hostile_pty KALVENDO stalled|grows|slow|late|split|KOI8-R|IBM866
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "hosts/posix/signal_watch.hpp"
#include "pty_reader.hpp"

namespace {

using Clock = std::chrono::steady_clock;

int Fail(const std::string& why) {
  std::fprintf(stderr, "FAIL: %s\n", why.c_str());
  return 1;
}

struct Pty {
  int master = -1;
  int slave = -1;
  pid_t child = -1;
  std::string out;
  bool sixel = false;  // answers the program's question as a sixel terminal
  bool plain = false;  // answers it as a terminal of text only

  ~Pty() {
    // The program never outlives its test.
    if (child > 0 && waitpid(child, nullptr, WNOHANG) == 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
  // Reads (and answers) for ms milliseconds.
  void ReadFor(int ms) {
    kalvendo::testing::ReadPty(master, out, ms, [&](size_t from) {
      if (!sixel && !plain) return true;
      // From two bytes back: a question the read cut in two is answered
      // now, but one the read before held whole is not answered twice.
      return AnswerFrom(from > 2 ? from - 2 : 0);
    });
  }
  // Answers each question for the device's attributes in out from `from` on.
  bool AnswerFrom(size_t from) {
    const std::string answer = sixel ? "\x1b[?62;4;22c" : "\x1b[?62;22c";
    for (size_t at = out.find("\x1b[c", from); at != std::string::npos;
         at = out.find("\x1b[c", at + 3)) {
      if (write(master, answer.data(), answer.size()) < 0) return false;
    }
    return true;
  }
  // Reads at most bytes_per_second (in reads ten times a second), answering
  // questions as they are read, until `until` has been read or ms have
  // passed; true if it was.
  bool ReadSlowlyUntil(int bytes_per_second, int ms, const std::string& until) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    auto next = Clock::now();
    const size_t from = out.size();
    while (Clock::now() < end) {
      std::this_thread::sleep_until(next);
      next += std::chrono::milliseconds(100);
      pollfd in{master, POLLIN, 0};
      if (poll(&in, 1, 0) <= 0) continue;
      char chunk[1024];
      const ssize_t n = read(master, chunk, static_cast<size_t>(bytes_per_second / 10));
      if (n <= 0) return false;
      const size_t at = out.size();
      out.append(chunk, static_cast<size_t>(n));
      if (!AnswerFrom(at > 2 ? at - 2 : 0)) return false;
      if (!until.empty() && out.find(until, from) != std::string::npos) return true;
    }
    return false;
  }
  // Reads (and answers) until `what` comes after offset `from`, at most ms
  // milliseconds; true if it came.
  bool ReadUntil(const std::string& what, size_t from, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (out.find(what, from) == std::string::npos) {
      if (Clock::now() >= end) return false;
      ReadFor(20);
    }
    return true;
  }
  bool Type(const std::string& bytes) {
    return write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // An answer to the device attributes with its Esc alone in a read of its
  // own, its rest well after the program's wait for a sequence's rest.
  bool AnswerSplit() {
    if (!Type("\x1b")) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return Type("[?62;22c");
  }
  bool Running() const { return waitpid(child, nullptr, WNOHANG) == 0; }
  void Resize(int columns, int rows, int width_px, int height_px) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
                 static_cast<unsigned short>(width_px), static_cast<unsigned short>(height_px)};
    ioctl(master, TIOCSWINSZ, &size);
  }
};

bool Start(Pty& pty, const char* kalvendo, winsize size, termios& modes) {
  if (openpty(&pty.master, &pty.slave, nullptr, nullptr, &size) != 0) return false;
  tcgetattr(pty.slave, &modes);
  pty.child = fork();
  if (pty.child < 0) return false;
  if (pty.child == 0) {
    close(pty.master);
    login_tty(pty.slave);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("TERM", "xterm-256color", 1);
    execl(kalvendo, kalvendo, static_cast<char*>(nullptr));
    _exit(127);
  }
  return true;
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

int Stalled(const char* kalvendo) {
  Pty pty;
  termios before{};
  if (!Start(pty, kalvendo, {25, 80, 0, 0}, before)) return Fail("no pseudo-terminal");
  pty.ReadFor(2000);
  if (pty.out.find("\x1b[?1049h") == std::string::npos)
    return Fail("the program did not take the terminal");
  // From here nothing is read: each resize redraws, until the terminal's
  // buffer is full and the program's write waits.
  for (int i = 0; i < 300; ++i) {
    pty.Resize(80 + i % 2, 25, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pty.child, SIGTERM);
  const auto sent = Clock::now();
  int status = 0;
  pid_t ended = 0;
  const auto limit = std::chrono::milliseconds(kalvendo::hosts::kSignalGraceMs + 1000);
  while ((ended = waitpid(pty.child, &status, WNOHANG)) == 0 && Clock::now() - sent < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (ended == 0) return Fail("still running after SIGTERM on a terminal that stopped reading");
  pty.child = -1;
  const long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
  const bool by_term = (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ||
                       (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM);
  if (!by_term)
    return Fail("did not end as SIGTERM ends it (status " + std::to_string(status) + ")");
  termios after{};
  tcgetattr(pty.slave, &after);
  if (!SameModes(before, after)) return Fail("the terminal's modes were not given back");
  std::printf(
      "PASS: SIGTERM on a stalled terminal ended the program after %ld ms, modes given back\n", ms);
  return 0;
}

int Grows(const char* kalvendo) {
  Pty pty;
  pty.sixel = true;
  termios before{};
  // xterm's default: 80x24 cells of 6x13 pixels.
  if (!Start(pty, kalvendo, {24, 80, 480, 312}, before)) return Fail("no pseudo-terminal");
  pty.ReadFor(2000);
  auto shows_symbols = [&](const std::string& what) -> std::string {
    if (pty.out.find("\x1bP") != std::string::npos)
      return what + ": sixel images on a terminal too small for them";
    if (pty.out.find("Please make") != std::string::npos)
      return what + ": a request to enlarge although text fits";
    if (pty.out.find("Введите год своего рождения:") == std::string::npos)
      return what + ": no question as text";
    return {};
  };
  if (std::string why = shows_symbols("480x312"); !why.empty()) return Fail(why);
  pty.out.clear();
  pty.Resize(107, 39, 642, 507);
  pty.ReadFor(800);
  if (pty.out.find("\x1bP0;1;0q") == std::string::npos)
    return Fail("grown to 642x507: no sixel image");
  pty.out.clear();
  pty.Resize(80, 24, 480, 312);
  pty.ReadFor(800);
  if (std::string why = shows_symbols("shrunk again"); !why.empty()) return Fail(why);
  std::printf(
      "PASS: a sixel terminal too small for pixels gets symbols, pixels when grown, symbols "
      "again\n");
  return 0;
}

int Slow(const char* kalvendo) {
  Pty pty;
  pty.plain = true;
  termios before{};
  if (!Start(pty, kalvendo, {25, 80, 0, 0}, before)) return Fail("no pseudo-terminal");
  // Up to the blinking prompt at full speed.
  pty.ReadFor(1500);
  for (const char* keys : {"1975\r", "17/11\r", "\xd0\xbd"}) {
    if (write(pty.master, keys, std::strlen(keys)) < 0) return Fail("cannot type");
    pty.ReadFor(500);
  }
  if (pty.out.find("Press any key") == std::string::npos) return Fail("no prompt");
  // Two questions at the prompt answered at once: the link seems fast.
  size_t question = pty.out.find("Press any key");
  for (int asked = 0; asked < 2; ++asked) {
    if (!pty.ReadUntil("\x1b[c", question, 10000)) return Fail("no questions at the prompt");
    question = pty.out.find("\x1b[c", question) + 1;
  }
  // The whole screen drawn again (the terminal resized) is more than the
  // quick pace lets go unasked: the next question comes within a second of
  // the last answer, not five.
  pty.ReadFor(100);
  const size_t redrawn = pty.out.size();
  pty.Resize(100, 30, 0, 0);
  if (!pty.ReadUntil("\x1b[c", redrawn, 10000)) return Fail("no question after the redraw");
  const size_t asked = pty.out.find("\x1b[c", redrawn);
  int prompts = 0;
  for (size_t at = pty.out.find("Press any key", redrawn); at < asked;
       at = pty.out.find("Press any key", at + 1)) {
    ++prompts;
  }
  std::printf("redrawn in %zu bytes, then asked after %d prompts\n", asked - redrawn, prompts);
  if (prompts > 10) return Fail("a redraw at the quick pace went unasked for more than 2 s");
  // Then 20 s at 200 B/s.
  const size_t before_slow = pty.out.size();
  pty.ReadSlowlyUntil(200, 20000, "");
  const size_t slow_bytes = pty.out.size() - before_slow;
  if (write(pty.master, "\x1b", 1) != 1) return Fail("cannot type Esc");
  const size_t at_esc = pty.out.size();
  constexpr char kLeave[] = "\x1b[?1049l";
  if (!pty.ReadSlowlyUntil(200, 30000, kLeave)) return Fail("no leave sequence 30 s after Esc");
  const size_t behind = pty.out.find(kLeave, at_esc) - at_esc;
  std::printf("read %zu bytes in 20 s at the prompt; the leave sequence %zu bytes after Esc\n",
              slow_bytes, behind);
  if (behind > 600) return Fail("the leave sequence came more than 3 s (600 bytes) after Esc");
  std::printf("PASS: at 200 B/s the program keeps up, Esc's leave sequence within 3 s\n");
  return 0;
}

int Late(const char* kalvendo) {
  Pty pty;  // answers nothing by itself
  termios before{};
  if (!Start(pty, kalvendo, {25, 80, 0, 0}, before)) return Fail("no pseudo-terminal");
  // Drawn once the program gave up on the answer.
  if (!pty.ReadUntil("Введите год своего рождения:", 0, 5000)) return Fail("no first question");
  size_t from = pty.out.size();
  // (The line editor shows each key as it comes: the last one is enough.)
  if (!pty.Type("1975") || !pty.ReadUntil("5", from, 3000)) return Fail("1975 not shown");
  from = pty.out.size();
  if (!pty.AnswerSplit() || !pty.Type("\r")) return Fail("cannot type");
  if (!pty.ReadUntil("Введите дату своего рождения", from, 3000))
    return Fail("the year was not taken: the late answer's Esc was read as the Esc key");
  if (pty.out.find("62;22c", from) != std::string::npos)
    return Fail("the late answer was typed as text");
  std::printf("PASS: a late answer cut after its Esc is neither a key nor text\n");
  return 0;
}

int Split(const char* kalvendo) {
  Pty pty;
  pty.plain = true;
  termios before{};
  if (!Start(pty, kalvendo, {25, 80, 0, 0}, before)) return Fail("no pseudo-terminal");
  const std::pair<const char*, const char*> steps[] = {
      {"", "Введите год своего рождения:"},
      {"1975\r", "Введите дату своего рождения"},
      {"17/11\r", "[y/n]"},
      {"\xd0\xbd", "Press any key"}};
  for (const auto& [keys, then] : steps) {
    const size_t from = pty.out.size();
    if (!pty.Type(keys) || !pty.ReadUntil(then, from, 5000))
      return Fail(std::string("no \"") + then + "\"");
  }
  // From here the test answers, the first question with the blink cut.
  pty.plain = false;
  const size_t from = pty.out.size();
  if (!pty.ReadUntil("\x1b[c", from, 3000)) return Fail("the blink asks nothing");
  if (!pty.AnswerSplit()) return Fail("cannot answer");
  // Answered: the next blink's question comes a second later.
  const size_t answered = pty.out.size();
  const bool asked_again = pty.ReadUntil("\x1b[c", answered, 4000);
  constexpr char kLeave[] = "\x1b[?1049l";
  if (pty.out.find(kLeave, from) != std::string::npos || !pty.Running())
    return Fail("the answer's Esc ended the program");
  if (!asked_again) return Fail("no question after the answer");
  pty.plain = true;
  const size_t at_esc = pty.out.size();
  if (!pty.Type("\x1b") || !pty.ReadUntil(kLeave, at_esc, 3000))
    return Fail("Esc after the answer did not end the program");
  int status = 0;
  if (waitpid(pty.child, &status, 0) != pty.child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Fail("Esc did not end the program with 0 (status " + std::to_string(status) + ")");
  pty.child = -1;
  std::printf("PASS: an answer cut after its Esc at the prompt is not the Esc key\n");
  return 0;
}

// What an eight-bit set's terminal gets and types.
struct EightBitSet {
  const char* name;
  const char* question;  // Введите год
  const char* yes;       // н
  const char* blocks;    // ▀ ▄ █ ▌ ▐
};
constexpr EightBitSet kEightBitSets[] = {
    {"KOI8-R", "\xf7\xd7\xc5\xc4\xc9\xd4\xc5 \xc7\xcf\xc4", "\xce", "\x8b\x8c\x8d\x8e\x8f"},
    {"IBM866", "\x82\xa2\xa5\xa4\xa8\xe2\xa5 \xa3\xae\xa4", "\xad", "\xdf\xdc\xdb\xdd\xde"},
};

int EightBit(const char* kalvendo, const EightBitSet& set) {
  const std::string name = set.name;
  Pty pty;
  termios before{};
  if (!Start(pty, kalvendo, {25, 80, 0, 0}, before)) return Fail("no pseudo-terminal");
  pty.ReadFor(2000);
  if (pty.out.find(set.question) == std::string::npos)
    return Fail("the question is not in " + name);
  if (pty.out.find("\xd0\x92") != std::string::npos)
    return Fail("UTF-8 on a " + name + " terminal");
  auto type = [&](const std::string& bytes) {
    if (write(pty.master, bytes.data(), bytes.size()) < 0) std::perror("write");
    pty.ReadFor(400);
  };
  type("1975\r");
  type("17/11\r");
  pty.out.clear();
  type(set.yes);  // yes, today
  pty.ReadFor(1000);
  if (pty.out.find("Press any key") == std::string::npos)
    return Fail("н in " + name + " did not answer yes");
  if (pty.out.find_first_of(set.blocks) == std::string::npos)
    return Fail("no block characters of " + name + " in the chart");
  if (pty.out.find("\xe2\x96") != std::string::npos) return Fail("UTF-8 blocks in the chart");
  std::printf("PASS: %s out and in, the chart in its blocks\n", set.name);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s KALVENDO stalled|grows|slow|late|split|KOI8-R|IBM866\n", argv[0]);
    return 2;
  }
  if (std::strcmp(argv[2], "stalled") == 0) return Stalled(argv[1]);
  if (std::strcmp(argv[2], "grows") == 0) return Grows(argv[1]);
  if (std::strcmp(argv[2], "slow") == 0) return Slow(argv[1]);
  if (std::strcmp(argv[2], "late") == 0) return Late(argv[1]);
  if (std::strcmp(argv[2], "split") == 0) return Split(argv[1]);
  for (const EightBitSet& set : kEightBitSets) {
    if (std::strcmp(argv[2], set.name) == 0) return EightBit(argv[1], set);
  }
  return Fail(std::string("no such case: ") + argv[2]);
}
