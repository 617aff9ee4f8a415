// The console as a user sees it: the character grid, the cursor, the cell
// pixels, the line editor's keys, Ctrl-Break and the run-time error report.
#include <regex>

#include "support/fixture.hpp"

namespace kalvendo::testing {
namespace {

using namespace pc;
using namespace hosts;

class CrtTest : public FreshProgram {
 protected:
  void SetUp() override {
    FreshProgram::SetUp();
    StartGraphics();
  }
};

TEST_F(CrtTest, WrapsAtTheRightEdgeAndHandlesControls) {
  GotoXY(79, 1);
  Write("abc");
  EXPECT_EQ(CellChar(79, 1), 'a');
  EXPECT_EQ(CellChar(80, 1), 'b');
  EXPECT_EQ(CellChar(1, 2), 'c');
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 2);

  Write("\r");
  EXPECT_EQ(WhereX(), 1);
  Write("\b\a");  // backspace stops at column 1; the bell moves nothing
  EXPECT_EQ(WhereX(), 1);
  Write("xy\b");
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(Row(2), "xy");

  GotoXY(81, 1);  // outside the window: ignored
  GotoXY(0, 3);
  GotoXY(5, 26);
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(CrtTest, CharacterReplacesItsWholeCellInTheForegroundColour) {
  Screen().FillRect(0, 0, 15, 15, 5);  // stale pixels under two cells
  TextColor(12);
  Write("H");
  EXPECT_EQ(CellColours(1, 1), (1u << 0) | (1u << 12));
  EXPECT_EQ(CellColours(2, 1), 1u << 5);  // the next cell is untouched
  Write(" ");
  EXPECT_EQ(CellColours(2, 1), 1u << 0);  // a blank is a black cell
  EXPECT_EQ(CellAttr(1, 1), 0x0C);
  // The glyph really is an H: two vertical strokes with a gap between.
  EXPECT_EQ(Screen().At(1, 4), 12);
  EXPECT_EQ(Screen().At(3, 4), 0);
  EXPECT_EQ(Screen().At(3, 6), 12);
}

TEST_F(CrtTest, TextColorKeepsBackgroundAndSetsBlinkOnlyFrom16) {
  const struct {
    uint8_t before;
    int colour;
    uint8_t after;
  } cases[] = {
      {0x1F, 4, 0x14}, {0x1F, 20, 0x94}, {0x87, 2, 0x02}, {0x70, 15, 0x7F}, {0x07, 255, 0x8F}};
  for (const auto& c : cases) {
    SetTextAttr(c.before);
    TextColor(c.colour);
    EXPECT_EQ(TextAttr(), c.after) << int(c.before) << " " << c.colour;
  }
}

TEST_F(CrtTest, LineFeedOnTheBottomRowScrollsTheWindowOnly) {
  GotoXY(1, 2);
  Write("second");
  GotoXY(1, 25);
  Write("last");
  Screen().Set(3, 400, 9);  // below the console window
  WriteLn();
  EXPECT_EQ(Row(1), "second");
  EXPECT_EQ(Row(24), "last");
  EXPECT_EQ(Row(25), "");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 25);
  EXPECT_EQ(CountColour(0, 384, 639, 399, 0), 640 * 16);  // blank bottom row
  EXPECT_GT(CountColour(0, 368, 639, 383, 7), 0);         // "last" moved up a row
  EXPECT_GT(CountColour(0, 0, 639, 15, 7), 0);            // "second" is now on row 1
  EXPECT_EQ(Screen().At(3, 400), 9);
}

TEST_F(CrtTest, DirectVideoKeepsTextOffTheGraphicsScreen) {
  SetDirectVideo(true);
  Write("hidden");
  EXPECT_EQ(Row(1), "hidden");
  EXPECT_EQ(CountColour(0, 0, 639, 15, 7), 0);
}

struct EditCase {
  const char* name;
  std::function<void(VirtualHost&)> keys;
  std::string line;
};

TEST_F(CrtTest, LineEditorKeys) {
  auto type = [](const char* text) { return [text](VirtualHost& h) { h.Type(text); }; };
  const EditCase cases[] = {
      {"plain", type("17/11\r"), "17/11"},
      {"backspace", type("abc\b\r"), "ab"},
      {"ctrl-s", type("abc\x13\x13\r"), "a"},
      {"backspace on empty", type("\b\ba\r"), "a"},
      {"esc",
       type("abc\x1b"
            "d\r"),
       "d"},
      {"ctrl-a",
       type("abc\x01"
            "e\r"),
       "e"},
      {"del char 127",
       type("abc\x7f"
            "f\r"),
       "f"},
      {"ignored controls",
       type("a\tb\x1a\x02\x0b"
            "c\r"),
       "abc"},
      {"extended keys",
       [](VirtualHost& h) {
         h.Type("1");
         h.Extended(59);
         h.Extended(77);
         h.Type("2\r");
       },
       "12"},
      {"cyrillic", [](VirtualHost& h) { h.TypeUtf8("Ёлка\r"); }, Cp866("Ёлка")},
  };
  for (const EditCase& c : cases) {
    c.keys(host);
    EXPECT_EQ(ReadLine(), c.line) << c.name;
  }
}

TEST_F(CrtTest, CtrlDAndCtrlFRecallThePreviousLine) {
  host.Type("hello\r")
      .Type("\x04\x04\r")
      .Type("x\x06\r")
      .Type("hello world\x06\r")
      .Type("\x06\x04\r");
  EXPECT_EQ(ReadLine(), "hello");
  EXPECT_EQ(ReadLine(), "he");  // two characters, one by one
  EXPECT_EQ(ReadLine(), "xe");  // the rest of "he" after one typed character
  EXPECT_EQ(ReadLine(), "hello world");
  EXPECT_EQ(ReadLine(), "hello world");  // Ctrl-F took it all, Ctrl-D found nothing more
}

TEST_F(CrtTest, LineInputEchoesAndStopsAt126Characters) {
  host.Type(std::string(130, 'z') + "\r");
  GotoXY(1, 3);
  EXPECT_EQ(ReadLine(), std::string(126, 'z'));
  EXPECT_EQ(Row(3), std::string(80, 'z'));
  EXPECT_EQ(Row(4), std::string(46, 'z'));
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 5);
  host.Type("ab\b\r");
  EXPECT_EQ(ReadLine(), "a");
  EXPECT_EQ(Row(5), "a");  // the erased character is gone from the screen too
}

TEST_F(CrtTest, ScanCodeLeftByReadKeyIsNotTakenAsText) {
  host.Extended(59).Type("7\r");  // F1: 0, then 59 (";")
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadLine(), "7");
  host.Extended(59);
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 59);  // a key read takes the second half as it is
}

TEST_F(CrtTest, KeyPressedAndDelayFollowTheHostClock) {
  host.Pause(300).Key('k');
  EXPECT_FALSE(KeyPressed());
  Delay(200);
  EXPECT_EQ(host.Now(), 200);
  EXPECT_FALSE(KeyPressed());
  Delay(200);
  EXPECT_EQ(host.Now(), 400);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'k');
}

TEST_F(CrtTest, WaitingPresentsTheScreenOncePerWait) {
  Write("one");
  Write("two");
  host.Key('a').Key('b');
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(host.Presents(), 1);
  EXPECT_EQ(ReadKey(), 'b');  // nothing changed: no second present
  EXPECT_EQ(host.Presents(), 1);
  EXPECT_EQ(host.LastPresented().At(1, 5), Screen().At(1, 5));
}

TEST_F(CrtTest, CtrlBreakEndsWithCaretCAndStatus255) {
  host.Type("12").CtrlBreak().Pause(1000).Type("34\r");
  GotoXY(1, 4);
  EXPECT_EQ(HaltStatus([] { ReadLine(); }), 255);
  EXPECT_EQ(Row(4), "12^C");
  EXPECT_EQ(WhereY(), 5);
  EXPECT_FALSE(KeyPressed());  // the key buffer was emptied
}

TEST_F(CrtTest, CtrlBreakDuringADelayStopsAtTheNextWrite) {
  host.CtrlBreak().Pause(1000).Key('z');
  Delay(100);
  EXPECT_EQ(HaltStatus([] { Write("x"); }), 255);
  EXPECT_EQ(Row(1), "^C");
}

TEST_F(CrtTest, ClosedWindowEndsAtOnceWithItsStatus) {
  host.Type("ab").Quit(0);
  EXPECT_EQ(HaltStatus([] { ReadLine(); }), 0);
  host.Quit(143);
  EXPECT_EQ(HaltStatus([] { Delay(1000); }), 143);
}

class TextModeTest : public FreshProgram {};

TEST_F(TextModeTest, OutputGoesToTheTerminalAsUtf8) {
  ConWrite(Cp866("Дата: "));
  ConWriteLn("1/1/2000");
  EXPECT_EQ(host.TerminalOutput(), "Дата: 1/1/2000\n");
}

TEST_F(TextModeTest, InputComesFromTheTerminal) {
  host.TerminalLine("c:\\bgi  ").TerminalLine("Ёж");
  EXPECT_EQ(ConReadLine(), "c:\\bgi  ");
  EXPECT_EQ(ConReadLine(), Cp866("Ёж"));
}

TEST_F(TextModeTest, EndOfInputIsARunTimeError) {
  std::string report;
  EXPECT_EQ(HaltStatus([] { ConReadLine(); }, &report), 100);
  EXPECT_TRUE(
      std::regex_match(report, std::regex("Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
      << report;
}

TEST_F(TextModeTest, FailedWriteIsARunTimeError) {
  host.FailTerminalWrites(true);
  std::string report;
  EXPECT_EQ(HaltStatus([] { ConWrite("x"); }, &report), 101);
  EXPECT_EQ(report.substr(0, 21), "Runtime error 101 at ");
}

TEST(RunErrorReportTest, ThreeDigitNumberAndFourDigitHexLocation) {
  const SourcePlace here = SourcePlace::Here();
  const std::string report = RunErrorReport(7, here);
  char line[8];
  std::snprintf(line, sizeof line, "%04X", here.line);
  EXPECT_EQ(report.substr(0, 21), "Runtime error 007 at ");
  EXPECT_EQ(report.substr(26, 4), line);
  EXPECT_EQ(report.substr(30), ".\r\n");
  EXPECT_EQ(RunErrorReport(7, here), report);  // the same place gives the same text
}

// The tag names the file, not the build: worked out by hand from the 32-bit
// FNV-1a hash of the file's name without its directories (whose published
// vector for "a" is E40C292C), the hash's two halves xor-ed.
TEST(RunErrorReportTest, TheFileTagIsTheSameWhereverTheSourceWasBuilt) {
  const struct {
    const char* file;
    const char* report;
  } cases[] = {
      {"a", "Runtime error 106 at CD20:0001.\r\n"},
      {"screen.cpp", "Runtime error 106 at 585C:0001.\r\n"},
      {"/home/someone/kalvendo/src/app/screen.cpp", "Runtime error 106 at 585C:0001.\r\n"},
      {"../src/app/screen.cpp", "Runtime error 106 at 585C:0001.\r\n"},
      {"src/app/dialogue.cpp", "Runtime error 106 at 00A7:0001.\r\n"},
      {"/build/kalvendo-1.0/src/app/dialogue.cpp", "Runtime error 106 at 00A7:0001.\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunErrorReport(106, {c.file, 1}), c.report) << c.file;
}

}  // namespace
}  // namespace kalvendo::testing
