// The graphics layer as pixels: start-up and its failure, viewports, lines
// and their clipping, mostly on tiny screens checked pixel by pixel against
// pictures ('.' is colour 0, a hex digit the others). Text: graph_text_test.
#include "pc/graph.hpp"

#include <gtest/gtest.h>

#include <string>

#include "pc/fonts/fonts.hpp"
#include "picture.hpp"
#include "support/fixture.hpp"

namespace kalvendo::pc {
namespace {

bool SameView(const ViewPortType& a, const ViewPortType& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.clip == b.clip;
}

std::string ViewText(const ViewPortType& v) {
  return "(" + std::to_string(v.x1) + ", " + std::to_string(v.y1) + ", " + std::to_string(v.x2) +
         ", " + std::to_string(v.y2) + (v.clip ? ", clip)" : ", no clip)");
}

ViewPortType View() {
  ViewPortType view{};
  GetViewSettings(view);
  return view;
}

class GraphTest : public kalvendo::testing::FreshProgram {};

// A tiny screen for line pictures.
class GraphLineTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    StartGraphicsAt(16, 12);
  }
};

TEST_F(GraphTest, StartUpOpensTheDisplayAndResetsTheState) {
  StartGraphicsAt(640, 480);
  // Leave every piece of state changed, then start again.
  SetViewPort(10, 20, 30, 40, false);
  SetColor(3);
  MoveTo(5, 6);
  SetTextStyle(kSmallFont, kHorizDir, 4);
  Screen().Set(100, 200, 9);
  CloseGraph();
  EXPECT_FALSE(GraphicsActive());
  EXPECT_FALSE(host.DisplayOpen());

  int driver = kDetect, mode = 0;
  InitGraph(driver, mode, "e:\\bp\\bgi");
  EXPECT_EQ(GraphResult(), grOk);
  EXPECT_EQ(driver, kVga);
  EXPECT_EQ(mode, kVgaHi);
  EXPECT_TRUE(GraphicsActive());
  EXPECT_TRUE(host.DisplayOpen());
  EXPECT_EQ(GetMaxX(), 639);
  EXPECT_EQ(GetMaxY(), 479);
  EXPECT_EQ(Screen().Width(), 640);
  EXPECT_EQ(Screen().Height(), 480);
  const ViewPortType view = View();
  EXPECT_TRUE(SameView(view, {0, 0, 639, 479, true})) << ViewText(view);
  EXPECT_EQ(GetColor(), 15);
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);
  EXPECT_EQ(TextHeight("M"), 8);  // the 8x8 font at size 1
  EXPECT_EQ(TextWidth("abc"), 24);
  for (uint8_t c : Screen().Pixels()) ASSERT_EQ(c, 0) << "the screen starts black";
}

TEST_F(GraphTest, StartUpFailsWhenTheHostHasNoDisplay) {
  host.RefuseDisplay(1);
  int driver = kDetect, mode = 0;
  InitGraph(driver, mode, "e:\\bp\\bgi");
  EXPECT_EQ(driver, grNotDetected);
  EXPECT_FALSE(GraphicsActive());
  const int code = GraphResult();
  EXPECT_EQ(code, grNotDetected);
  EXPECT_EQ(GraphErrorMsg(code), "Graphics hardware not detected");
  EXPECT_EQ(GraphResult(), grOk) << "reading the result resets it";

  // The next attempt, detecting again, gets the display.
  driver = kDetect;
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), grOk);
  EXPECT_EQ(driver, kVga);
  EXPECT_TRUE(GraphicsActive());
  EXPECT_EQ(host.OpenAttempts(), 2);

  // A driver we do not have fails without asking the host.
  CloseGraph();
  driver = 3;
  InitGraph(driver, mode, "");
  EXPECT_EQ(driver, grNotDetected);
  EXPECT_EQ(GraphResult(), grNotDetected);
  EXPECT_EQ(host.OpenAttempts(), 2);
  EXPECT_FALSE(GraphicsActive());
}

TEST_F(GraphLineTest, LinesArePixelExact) {
  const struct {
    int x1, y1, x2, y2, colour;
  } lines[] = {
      {2, 1, 9, 1, 1},     // horizontal
      {14, 5, 14, 0, 2},   // vertical, drawn upward
      {0, 11, 0, 11, 3},   // a single point
      {1, 3, 10, 5, 4},    // shallow
      {12, 11, 10, 6, 5},  // steep, drawn upward
      {1, 10, 4, 7, 6},    // diagonal
      {9, 8, 5, 9, 7},     // an exact tie at the middle goes toward the left end
  };
  for (const auto& l : lines) {
    SetColor(l.colour);
    Line(l.x1, l.y1, l.x2, l.y2);
  }
  EXPECT_EQ(Picture(Screen()),
            "..............2.\n"
            "..11111111....2.\n"
            "..............2.\n"
            ".444..........2.\n"
            "....4444......2.\n"
            "........444...2.\n"
            "..........5.....\n"
            "....6.....5.....\n"
            "...6....77.5....\n"
            "..6..777...5....\n"
            ".6..........5...\n"
            "3...........5...\n");
}

TEST_F(GraphLineTest, ALineGivesTheSamePixelsFromEitherEnd) {
  const struct {
    int x1, y1, x2, y2;
  } lines[] = {
      {0, 0, 4, 1}, {0, 0, 1, 4}, {0, 0, 6, 3}, {2, 9, 8, 6}, {15, 0, 0, 11}, {3, 2, 5, 11},
  };
  for (const auto& l : lines) {
    ClearDevice();
    Line(l.x1, l.y1, l.x2, l.y2);
    const std::string forward = Picture(Screen());
    ClearDevice();
    Line(l.x2, l.y2, l.x1, l.y1);
    EXPECT_EQ(Picture(Screen()), forward)
        << "(" << l.x1 << ", " << l.y1 << ") - (" << l.x2 << ", " << l.y2 << ")";
  }
}

TEST_F(GraphLineTest, LineToMovesTheCurrentPointAndLineLeavesIt) {
  SetColor(10);
  MoveTo(1, 1);
  LineTo(5, 1);
  EXPECT_EQ(GetX(), 5);
  EXPECT_EQ(GetY(), 1);
  LineTo(5, 4);
  Line(8, 0, 8, 3);
  EXPECT_EQ(GetX(), 5);
  EXPECT_EQ(GetY(), 4);
  LineTo(1, 4);
  EXPECT_EQ(GetX(), 1);
  EXPECT_EQ(GetY(), 4);

  // In a viewport everything is relative to its corner, which becomes the current point.
  SetViewPort(2, 6, 15, 11, true);
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);
  LineTo(3, 0);
  PutPixel(10, 4, 13);
  PutPixel(-1, 0, 13);  // left of the viewport: clipped
  EXPECT_EQ(Picture(Screen()),
            "........A.......\n"
            ".AAAAA..A.......\n"
            ".....A..A.......\n"
            ".....A..A.......\n"
            ".AAAAA..........\n"
            "................\n"
            "..AAAA..........\n"
            "................\n"
            "................\n"
            "................\n"
            "............D...\n"
            "................\n");
}

TEST_F(GraphLineTest, ColoursAreTakenModSixteen) {
  SetColor(18);
  EXPECT_EQ(GetColor(), 2);
  Line(0, 0, 1, 0);
  PutPixel(3, 0, 17);
  EXPECT_EQ(Picture(Screen()).substr(0, 17), "22.1............\n");
}

// Lines crossing the viewport's edges, drawn with clipping on and off.
void DrawCrossingLines() {
  SetColor(1);
  Line(-5, 5, 20, 5);  // through the whole viewport
  SetColor(2);
  Line(6, -10, 6, 4);  // in from above
  SetColor(3);
  Line(-3, 5, 2, 0);  // in from the left
  SetColor(4);
  Line(-10, -10, -1, -1);  // wholly above and left of the viewport
}

TEST_F(GraphLineTest, LinesAreClippedToTheViewportWhenClipIsOn) {
  SetViewPort(3, 2, 10, 7, true);
  DrawCrossingLines();
  EXPECT_EQ(Picture(Screen()),
            "................\n"
            "................\n"
            ".....3...2......\n"
            "....3....2......\n"
            "...3.....2......\n"
            ".........2......\n"
            ".........2......\n"
            "...11111111.....\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n");
}

TEST_F(GraphLineTest, LinesAreClippedOnlyToTheScreenWhenClipIsOff) {
  SetViewPort(3, 2, 10, 7, false);
  DrawCrossingLines();
  EXPECT_EQ(Picture(Screen()),
            ".4.......2......\n"
            "..4......2......\n"
            ".....3...2......\n"
            "....3....2......\n"
            "...3.....2......\n"
            "..3......2......\n"
            ".3.......2......\n"
            "3111111111111111\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n");
}

TEST_F(GraphLineTest, AClippedLineShowsExactlyTheVisiblePartOfTheWholeLine) {
  const struct {
    int x1, y1, x2, y2;
  } lines[] = {
      {-7, -3, 14, 9},
      {12, -4, -2, 8},
      {-32767, -100, 32767, 100},
      {4, -32767, 5, 32767},
      {32767, 32767, -32767, -32767},
      {-20000, 3, 30000, 4},
      {2, 1, 2, 1},
  };
  const ViewPortType view{4, 3, 11, 8, true};
  for (const auto& l : lines) {
    SetViewPort(view.x1, view.y1, view.x2, view.y2, false);
    ClearDevice();
    Line(l.x1, l.y1, l.x2, l.y2);
    const Surface whole = Screen();
    SetViewPort(view.x1, view.y1, view.x2, view.y2, true);
    ClearDevice();
    Line(l.x1, l.y1, l.x2, l.y2);
    bool any_visible = false;
    for (int y = 0; y < Screen().Height(); ++y) {
      for (int x = 0; x < Screen().Width(); ++x) {
        const bool inside = x >= view.x1 && x <= view.x2 && y >= view.y1 && y <= view.y2;
        any_visible |= inside && whole.At(x, y) != 0;
        ASSERT_EQ(Screen().At(x, y), inside ? whole.At(x, y) : 0)
            << "pixel (" << x << ", " << y << ") of (" << l.x1 << ", " << l.y1 << ") - (" << l.x2
            << ", " << l.y2 << ")";
      }
    }
    EXPECT_TRUE(any_visible) << "each case crosses the viewport";
  }
}

TEST_F(GraphLineTest, FarEndPointsGiveTheSameLineNearTheScreen) {
  // A 65534-pixel run rising one row: its exact middle is at x = 0.
  SetColor(1);
  Line(-32767, 0, 32767, 1);
  // A 65534-pixel column moving one step right at y = 0.5.
  SetColor(2);
  Line(3, -32767, 4, 32767);
  EXPECT_EQ(Picture(Screen()),
            "1..2............\n"
            ".111211111111111\n"
            "....2...........\n"
            "....2...........\n"
            "....2...........\n"
            "....2...........\n"
            "....2...........\n"
            "....2...........\n"
            "....2...........\n"
            "....2...........\n"
            "....2...........\n"
            "....2...........\n");
}

TEST_F(GraphLineTest, AnInvalidViewportChangesNothing) {
  SetViewPort(2, 3, 9, 7, true);
  MoveTo(4, 2);
  const ViewPortType before = View();
  const struct {
    int x1, y1, x2, y2;
  } rejected[] = {
      {5, 3, 4, 7},   // x2 < x1
      {2, 6, 9, 5},   // y2 < y1
      {-1, 3, 9, 7},  // left of the screen
      {2, -1, 9, 7},  // above it
      {2, 3, 16, 7},  // beyond GetMaxX = 15
      {2, 3, 9, 12},  // beyond GetMaxY = 11
  };
  for (const auto& r : rejected) {
    SetViewPort(r.x1, r.y1, r.x2, r.y2, false);
    const ViewPortType after = View();
    EXPECT_TRUE(SameView(after, before)) << ViewText(after);
    EXPECT_EQ(GetX(), 4);
    EXPECT_EQ(GetY(), 2);
  }
  // Drawing still goes through the old viewport, clipped.
  LineTo(20, 2);
  EXPECT_EQ(Picture(Screen()),
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "......FFFF......\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n");

  // The edges themselves are allowed: the whole screen, and a single pixel.
  SetViewPort(0, 0, 15, 11, false);
  EXPECT_TRUE(SameView(View(), {0, 0, 15, 11, false})) << ViewText(View());
  SetViewPort(15, 11, 15, 11, true);
  EXPECT_TRUE(SameView(View(), {15, 11, 15, 11, true})) << ViewText(View());
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);
}

TEST_F(GraphLineTest, ClearDeviceBlanksTheWholeScreenAndKeepsTheViewport) {
  Screen().Fill(6);
  SetViewPort(9, 4, 12, 6, true);
  MoveTo(2, 1);
  ClearDevice();
  EXPECT_TRUE(SameView(View(), {9, 4, 12, 6, true})) << ViewText(View());
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);
  LineTo(0, 0);  // the current point is the viewport's corner
  EXPECT_EQ(Picture(Screen()),
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            ".........F......\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n"
            "................\n");
}

}  // namespace
}  // namespace kalvendo::pc
