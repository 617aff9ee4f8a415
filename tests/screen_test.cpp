// Graphics start-up with its driver question, and the screen utilities.
#include <set>

#include "support/fixture.hpp"

namespace kalvendo::testing {
namespace {

using namespace pc;
using namespace hosts;

class ScreenTest : public FreshProgram {};

TEST_F(ScreenTest, StartUpAsksForTheDriverDirectoryUntilTheScreenStarts) {
  host.RefuseDisplay(2);
  host.TerminalLine("c:\\wrong").TerminalLine("");
  InitGraphics();
  // The error line, then the host's own reason, then the question.
  const std::string question =
      "Graphics error:Graphics hardware not detected\n"
      "no display (refused by the test)\n"
      "Enter the correct path to the BGI-driver: ";
  EXPECT_EQ(host.TerminalOutput(), question + question);
  EXPECT_TRUE(GraphicsActive());
  EXPECT_TRUE(host.DisplayOpen());
  EXPECT_EQ(host.OpenAttempts(), 3);
  EXPECT_EQ(DriverPath(), "");
  CloseGraphics();
  EXPECT_FALSE(host.DisplayOpen());
  EXPECT_FALSE(GraphicsActive());
}

// Each failed start-up in text mode: the error, then the host's own words
// if it gave any (through code page 866, so what it lacks shows as '?'),
// then the question; an attempt says nothing of an earlier one's reason.
TEST_F(ScreenTest, AFailedStartUpShowsTheErrorAndTheHostsReasonBeforeTheQuestion) {
  const std::string error = "Graphics error:Graphics hardware not detected\n";
  const std::string question = "Enter the correct path to the BGI-driver: ";
  const struct {
    const char* reason;
    std::string shown;
  } cases[] = {
      {"cannot open display \":0\"", error + "cannot open display \":0\"\n" + question},
      {"", error + question},
      {"Дисплей «:1» не отвечает", error + "Дисплей ?:1? не отвечает\n" + question},
  };
  for (const auto& c : cases) {
    const size_t before = host.TerminalOutput().size();
    host.RefuseDisplay(1, c.reason);
    host.TerminalLine("c:\\bgi");
    InitGraphics();
    EXPECT_EQ(host.TerminalOutput().substr(before), c.shown) << c.reason;
    EXPECT_TRUE(GraphicsActive()) << c.reason;
    CloseGraphics();
  }
}

TEST_F(ScreenTest, StartUpWithADisplayAsksNothing) {
  EXPECT_EQ(DriverPath(), "e:\\bp\\bgi");
  InitGraphics();
  EXPECT_EQ(host.TerminalOutput(), "");
  EXPECT_EQ(GetMaxX(), 639);
  EXPECT_EQ(GetMaxY(), 479);
}

TEST_F(ScreenTest, EndOfInputAtTheDriverQuestionIsARunTimeError) {
  host.RefuseDisplay(-1);
  host.TerminalLine("d:\\nothing");
  std::string report;
  EXPECT_EQ(HaltStatus([] { InitGraphics(); }, &report), 100);
  EXPECT_EQ(host.OpenAttempts(), 2);
  // The place is screen.cpp's tag (see RunErrorReportTest), whatever
  // directory it was built in, and a line.
  EXPECT_EQ(report.substr(0, 26), "Runtime error 100 at 585C:");
}

class ScreenUtilityTest : public FreshProgram {
 protected:
  void SetUp() override {
    FreshProgram::SetUp();
    StartGraphics();
  }
};

TEST_F(ScreenUtilityTest, ClearTextWindowBlanksFromTheTopLeftAndHomes) {
  for (int row = 1; row <= 25; ++row) {
    GotoXY(1, row);
    Write(std::string(row == 25 ? 79 : 80, 'x'));  // no scroll on the last row
  }
  ClearTextWindow();
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(23), "");
  EXPECT_EQ(Row(24), std::string(56, ' ') + std::string(24, 'x'));
  EXPECT_EQ(Row(25), std::string(79, 'x'));
}

TEST_F(ScreenUtilityTest, ChartYIsRelativeToTheCurrentViewport) {
  EXPECT_EQ(ChartY(0), 239);
  EXPECT_EQ(ChartY(60), 179);
  EXPECT_EQ(ChartY(-60), 299);
  SetViewPort(0, 460, 100, 470, true);
  EXPECT_EQ(ChartY(0), 5);
  SetViewPort(0, 460, 100, 461, true);
  EXPECT_EQ(ChartY(0), 0);
}

TEST_F(ScreenUtilityTest, BlinkPromptRedrawsInRandomColoursUntilAKey) {
  const std::string prompt = "Press any key to continue or Esc to exit";
  std::set<int> colours;
  std::vector<int64_t> draw_times;
  SetTextStyle(kSmallFont, kHorizDir, 4);
  const int w = TextWidth(prompt);
  const int h = TextHeight(prompt);
  host.OnPresent([&](const Surface& frame, int64_t now) {
    std::set<int> in_box;
    for (int y = 460; y <= 460 + h; ++y)
      for (int x = 0; x <= w; ++x)
        if (frame.At(x, y) != 0) in_box.insert(frame.At(x, y));
    if (in_box.empty()) return;
    EXPECT_EQ(in_box.size(), 1u) << "one colour per redraw";
    colours.insert(*in_box.begin());
    draw_times.push_back(now);
  });
  host.Pause(2000).Key(27);
  EXPECT_EQ(BlinkPrompt(0, 460, prompt), 27);
  EXPECT_EQ(host.Now(), 2000);
  // Frames are shown at each 200 ms wait; the first holds the first redraw.
  ASSERT_FALSE(draw_times.empty());
  EXPECT_EQ(draw_times.front(), 200);
  EXPECT_EQ(draw_times.size(), 9u);
  EXPECT_GE(colours.size(), 3u);
  for (int c : colours) {
    EXPECT_GE(c, 7);
    EXPECT_LE(c, 14);
  }
  // Nothing outside its own small viewport.
  EXPECT_EQ(CountColour(0, 0, 639, 459, 0), 640 * 460);
  EXPECT_EQ(CountColour(w + 1, 460, 639, 479, 0), (639 - w) * 20);
}

TEST_F(ScreenUtilityTest, BlinkPromptWithAKeyAlreadyWaitingDrawsNothing) {
  host.Key(13);
  EXPECT_EQ(BlinkPrompt(0, 460, "Press any key"), 13);
  EXPECT_EQ(host.Now(), 0);
  EXPECT_EQ(CountColour(0, 440, 639, 479, 0), 640 * 40);
}

TEST_F(ScreenUtilityTest, BlinkPromptGivesZeroForAFunctionKeyAndTheNextLineDropsItsScanCode) {
  host.Pause(300).Extended(59).Type("1975\r");
  EXPECT_EQ(BlinkPrompt(0, 460, "Press any key"), 0);
  EXPECT_EQ(ReadLine(), "1975");
}

TEST_F(ScreenTest, BlinkPromptBoxThatDoesNotFitIsDrawnAtTheScreensTopLeft) {
  StartGraphicsAt(640, 350);
  SetTextStyle(kSmallFont, kHorizDir, 4);
  host.Pause(250).Key('x');
  EXPECT_EQ(BlinkPrompt(0, 460, "Press any key"), 'x');
  int lit = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x) lit += Screen().At(x, y) != 0;
  EXPECT_GT(lit, 20);
}

}  // namespace
}  // namespace kalvendo::testing
