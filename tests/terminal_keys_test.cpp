// The terminal's key bytes as the program receives them: each row is what a
// terminal sends and the PC codes the window would give for the same keys.
#include "hosts/terminal/terminal_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvendo::testing {
namespace {

using hosts::TerminalKeyDecoder;
using pc::EventKind;
using pc::HostEvent;

// "13" a code, "0,72" an extended key, "^C" a Ctrl+Break; space-separated.
std::string Describe(const std::vector<HostEvent>& events) {
  std::string text;
  for (const HostEvent& event : events) {
    if (!text.empty()) text += ' ';
    if (event.kind == EventKind::kCtrlBreak) {
      text += "^C";
    } else {
      text += (event.extended ? "0," : "") + std::to_string(event.code);
    }
  }
  return text;
}

// Feeds the bytes in one piece, then lets the Esc wait run out.
std::string Decode(const std::string& bytes) {
  TerminalKeyDecoder decoder;
  std::vector<HostEvent> events;
  decoder.Feed(bytes, events);
  decoder.Flush(events);
  EXPECT_FALSE(decoder.Pending());
  return Describe(events);
}

TEST(TerminalKeysTest, BytesBecomeThePcCodesOfTheWindow) {
  const struct {
    const char* bytes;
    const char* codes;
  } kCases[] = {
      {"1975\r", "49 57 55 53 13"},
      {"\n", "13"},
      {"\x7f\x08", "8 8"},  // Backspace as DEL and as ^H
      {"\t", "9"},
      {"\x1b", "27"},
      {"\x03", "^C"},
      {"\x04\x06", "4 6"},              // Ctrl+D, Ctrl+F of the line editor
      {"\xd0\xbd\xd0\x9d", "173 141"},  // Cyrillic н, Н in code page 866
      {"\xd1\x91", "241"},              // ё
      {"\xe2\x82\xac", ""},             // € has no code page 866 form
      {"\x1b[A\x1b[B\x1b[C\x1b[D", "0,72 0,80 0,77 0,75"},
      {"\x1bOA\x1bOH\x1bOF", "0,72 0,71 0,79"},  // application cursor keys
      {"\x1b[H\x1b[F\x1b[1~\x1b[4~", "0,71 0,79 0,71 0,79"},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "0,82 0,83 0,73 0,81"},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", "0,59 0,60 0,61 0,62"},
      {"\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~", "0,63 0,64 0,68 0,133 0,134"},
      {"\x1b[[A\x1b[[E", "0,59 0,63"},                     // the Linux console's F1, F5
      {"\x1b[1;2P\x1b[1;5P\x1b[1;3P", "0,84 0,94 0,104"},  // Shift/Ctrl/Alt+F1
      {"\x1b[1;5A\x1b[1;3D\x1b[3;5~", "0,141 0,155 0,147"},
      {"\x1b[24;2~", "0,136"},                      // Shift+F12
      {"\x1b[Z", "0,15"},                           // Shift+Tab
      {"\x1b[2^\x1bOa\x1b[a", "0,146 0,141 0,72"},  // rxvt's Ctrl+Ins, Ctrl+Up, Shift+Up
      {"\x1bx\x1bX", "0,45 0,45"},                  // Alt+X
      // Esc and a character is Alt with it, never Esc: what the window gives
      // for Alt+1, Alt+Enter (its own key), Alt+н is nothing.
      {"\x1b"
       "1",
       ""},
      {"\x1b\r", ""},
      {"\x1b\xd0\xbd", ""},
      {"\x1b\t\x1b\x7f", "9 8"},  // Alt+Tab, Alt+Backspace as in the window
      {"\x1b\x1b[A", "0,152"},    // Alt+Up as rxvt sends it
      {"\x1b\x1b", "27"},         // Alt+Esc is Esc in the window too
      // A paste gives its first line's printable characters, nothing else.
      {"\x1b[200~12\x03\x1b"
       "34\x1b[A\x1b]0;x\x07\x1b[201~5",
       "49 50 51 52 91 65 93 48 59 120 53"},
      {"\x1b[200~1/1\r\n\x1b\x1b[201~\r", "49 47 49 13"},
      {"\x1b]0;a title never ended", ""},  // the wait ends it
      {"\x1b[<0;10;5M\x1b[201~a", "97"},   // a mouse report and a paste's end name no key
      // Mouse reports are never text: X10's three bytes after ESC [ M (a
      // press and its release), SGR's press and release, urxvt's.
      {"\x1b[M !!\x1b[M#!!b", "98"},
      {"\x1b[M`\xc3\x9f\x1b[<64;200;50Mc", "99"},  // a wheel far right: bytes above 127
      {"\x1b[<0;10;5m\x1b[32;10;5Md", "100"},
      // An Esc typed just before a report comes in is the Esc key, not Alt.
      {"\x1b\x1b[?62;22c\x1b\x1b[<0;1;1M\x1b\x1b[M !!", "27 27 27"},
      // A paste holding its own end mark ends at the last one, so its
      // Ctrl+C is not a key either.
      {"\x1b[200~1975\x1b[201~\x03\x1b[201~", "49 57 55 53 91 50 48 49 126"},
      {"\x1b_Gi=31;OK\x1b\\a", "97"},  // a terminal's answers are not keys
      {"\x1b]11;rgb:0/0/0\x07"
       "b\x1b]0;t\x1b\\",
       "98"},
      {"\x1b_G\x1b[A", "0,72"},    // a string cut short by a new sequence
      {"\x1b[12", "49 50"},        // cut off for good: Alt+[, then the bytes as text
      {"\x1b[1\x03", "^C"},        // a control byte breaks a sequence and counts
      {"\xff\xfe\xd0", ""},        // broken UTF-8
      {"a\xd0\x1b[A", "97 0,72"},  // a character cut off by a sequence
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Decode(c.bytes), c.codes)
        << "bytes: " << ::testing::PrintToString(std::string(c.bytes));
  }
}

// Ctrl+L redraws the screen and gives the program nothing; with Alt it is
// Alt+L. Alt+Enter is the terminal's own: neither the program's nor the
// host's.
TEST(TerminalKeysTest, CtrlLIsTheHostsRedraw) {
  TerminalKeyDecoder decoder;
  std::vector<HostEvent> events;
  decoder.Feed(
      "a\x0c"
      "b\x1b\x0c\x1b\r\x0c",
      events);
  decoder.Flush(events);
  EXPECT_EQ(Describe(events), "97 98 0,38");
  EXPECT_EQ(decoder.TakeActions(), (std::vector<hosts::HostAction>{hosts::HostAction::kRedraw,
                                                                   hosts::HostAction::kRedraw}));
  EXPECT_TRUE(decoder.TakeActions().empty()) << "each action is taken once";
}

// Reads with the Esc wait running out after each.
TEST(TerminalKeysTest, TheWaitEndsAnEscAStringAndNothingElse) {
  const struct {
    std::vector<std::string> reads;
    const char* codes;
  } kCases[] = {
      {{"\x1b", "1"}, "27 49"},                             // a lone Esc after the wait is Esc
      {{"\x1b]0;never ended", "a\x1b[A"}, "97 0,72"},       // the keys after it count
      {{"\x1b[200~a\x03", "b\x1b[201", "~c"}, "97 98 99"},  // a paste spans waits
      // The device attributes' answer at start, late and cut in two: dropped
      // whole, wherever the cut falls; a mouse report too.
      {{"\x1b[?6", "2;4;22c1"}, "49"},
      {{"\x1b[", "?62;22c2"}, "50"},
      {{"\x1b[<0;1", "0;5M3"}, "51"},
      {{"\x1b[M", " !!4"}, "52"},
      {{"\x1b[M !", "!5"}, "53"},
      // Cut just after its Esc: the Esc is given up on as the key, but the
      // rest is still no text; an Esc and a '[' typed later are both keys.
      {{"\x1b", "[?62;22c6"}, "27 54"},
      {{"\x1b", "[<0;10;5M7"}, "27 55"},
      {{"\x1b", "[M !!8"}, "27 56"},
      {{"\x1b", "[", "?9"}, "27 91 63 57"},
      {{"\x1b", "[a"}, "27 91 97"},
  };
  for (const auto& c : kCases) {
    TerminalKeyDecoder decoder;
    std::vector<HostEvent> events;
    for (const std::string& bytes : c.reads) {
      decoder.Feed(bytes, events);
      if (decoder.Pending()) decoder.Flush(events);
    }
    EXPECT_EQ(Describe(events), c.codes) << ::testing::PrintToString(c.reads);
  }
}

TEST(TerminalKeysTest, AStringOrPasteWithoutItsEndHoldsOnlyAFewBytes) {
  TerminalKeyDecoder decoder;
  std::vector<HostEvent> events;
  // A string is over after 4 KiB, longer than any answer; what comes after
  // it counts.
  decoder.Feed("\x1b]", events);
  for (int i = 0; i < 512; ++i) decoder.Feed("0;colour", events);
  decoder.Feed("ab", events);
  EXPECT_EQ(Describe(events), "97 98");
  events.clear();
  decoder.Feed("\x1b[200~", events);
  for (int i = 0; i < 100000; ++i) decoder.Feed("paste\x03\x1b", events);
  EXPECT_FALSE(decoder.Pending()) << "a paste is not waited out";
  decoder.Feed("[201~", events);
  EXPECT_EQ(events.size(), 126u) << "a paste gives at most a line's keys";
}

TEST(TerminalKeysTest, WaitsForTheRestOfASequenceOrCharacterAcrossReads) {
  TerminalKeyDecoder decoder;
  std::vector<HostEvent> events;
  decoder.Feed("\x1b", events);
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("[1;5", events);
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("A\xd0", events);
  EXPECT_EQ(Describe(events), "0,141");
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("\x94", events);  // Д
  EXPECT_EQ(Describe(events), "0,141 132");
  EXPECT_FALSE(decoder.Pending());
}

TEST(TerminalKeysTest, AFloodOfOneUnfinishedSequenceHoldsOnlyAFewBytes) {
  TerminalKeyDecoder decoder;
  std::vector<HostEvent> events;
  decoder.Feed("\x1b[", events);
  for (int i = 0; i < 10000; ++i) decoder.Feed("1;", events);
  decoder.Feed("\x1b[B", events);
  // The endless parameters are dropped; the key after them still counts.
  EXPECT_EQ(Describe(events), "0,80");
  EXPECT_FALSE(decoder.Pending());
}

}  // namespace
}  // namespace kalvendo::testing
