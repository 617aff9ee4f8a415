// The graphics layer's text in both fonts, on tiny screens checked pixel by
// pixel against pictures ('.' is colour 0, a hex digit the others).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "pc/fonts/fonts.hpp"
#include "pc/graph.hpp"
#include "picture.hpp"
#include "support/fixture.hpp"

namespace kalvendo::pc {
namespace {

// A fresh program on a screen each test sizes itself.
class GraphTextAnySizeTest : public kalvendo::testing::FreshProgram {};

// Text: a screen large enough for a few characters.
class GraphTextTest : public kalvendo::testing::FreshProgram {
 protected:
  void SetUp() override {
    FreshProgram::SetUp();
    StartGraphicsAt(40, 24);
  }
};

TEST_F(GraphTextTest, CellTextStartsAtThePointAndDrawsOnlyTheGlyph) {
  for (const int size : {1, 2}) {
    Screen().Fill(1);  // the background must stay as it was
    SetViewPort(2, 1, 39, 23, true);
    SetTextStyle(kDefaultFont, kHorizDir, size);
    SetColor(14);
    MoveTo(7, 7);
    OutTextXY(3, 2, "Ab");
    EXPECT_EQ(TextHeight("Ab"), 8 * size);
    EXPECT_EQ(TextWidth("Ab"), 16 * size);
    const int left = 5, top = 3;  // (3, 2) in the viewport
    int glyph_pixels = 0;
    for (int y = 0; y < Screen().Height(); ++y) {
      for (int x = 0; x < Screen().Width(); ++x) {
        const int cx = (x - left) / size, cy = (y - top) / size;
        const bool in_text = x >= left && y >= top && cx < 16 && cy < 8;
        const bool lit = in_text && (fonts::kCell8[static_cast<uint8_t>("Ab"[cx / 8])][cy] &
                                     (0x80 >> (cx % 8))) != 0;
        glyph_pixels += lit;
        ASSERT_EQ(Screen().At(x, y), lit ? 14 : 1)
            << "pixel (" << x << ", " << y << ") at size " << size;
      }
    }
    EXPECT_GT(glyph_pixels, 0) << "the 8x8 glyphs are empty";
    EXPECT_EQ(GetX(), 7) << "OutTextXY leaves the current point";
  }
}

TEST_F(GraphTextTest, CellTextIsClippedToTheViewport) {
  SetColor(12);
  SetViewPort(6, 5, 14, 9, false);
  OutTextXY(-4, -2, "WXY");
  const Surface whole = Screen();
  SetViewPort(6, 5, 14, 9, true);
  ClearDevice();
  OutTextXY(-4, -2, "WXY");
  bool any_visible = false;
  for (int y = 0; y < Screen().Height(); ++y) {
    for (int x = 0; x < Screen().Width(); ++x) {
      const bool inside = x >= 6 && x <= 14 && y >= 5 && y <= 9;
      any_visible |= inside && whole.At(x, y) != 0;
      ASSERT_EQ(Screen().At(x, y), inside ? whole.At(x, y) : 0)
          << "pixel (" << x << ", " << y << ")";
    }
  }
  EXPECT_TRUE(any_visible);
}

TEST_F(GraphTextTest, StrokedFontMetrics) {
  const struct {
    int size, height, width_m;
  } cases[] = {
      {4, 7, 8},  // the natural size: M is 7 high and 24 / 3 wide
      {8, 14, 16},
      {1, 2, 2},  // 21 / 12 and 24 / 12, rounded
      {2, 4, 4},  // 42 / 12 is a half: away from zero
  };
  for (const auto& c : cases) {
    SetTextStyle(kSmallFont, kHorizDir, c.size);
    EXPECT_EQ(GraphResult(), grOk);
    EXPECT_EQ(TextHeight("M"), c.height) << "size " << c.size;
    EXPECT_EQ(TextHeight("x"), c.height) << "size " << c.size;
    EXPECT_EQ(TextWidth("M"), c.width_m) << "size " << c.size;
    EXPECT_EQ(TextWidth("MM"), 2 * c.width_m) << "size " << c.size;
    // The M reaches from the point's row (its top rounded as its height is)
    // down to the baseline, TextHeight below.
    ClearDevice();
    OutTextXY(0, 0, "M");
    int top = Screen().Height(), bottom = -1;
    for (int y = 0; y < Screen().Height(); ++y) {
      for (int x = 0; x < Screen().Width(); ++x) {
        if (Screen().At(x, y) == 0) continue;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    EXPECT_EQ(top, 0) << "size " << c.size;
    EXPECT_EQ(bottom, c.height) << "size " << c.size;
  }
  EXPECT_EQ(TextWidth(""), 0);
}

TEST_F(GraphTextAnySizeTest, StrokedTextStandsOnTheBaselineTextHeightBelowThePoint) {
  StartGraphicsAt(16, 12);
  SetViewPort(1, 1, 14, 10, true);
  SetTextStyle(kSmallFont, kHorizDir, 4);
  MoveTo(5, 6);
  OutTextXY(2, 1, "M");
  // The stems stand on row 1 + 1 + 7 = 9, the top of the M is at y itself.
  EXPECT_EQ(Picture(Screen()),
            "................\n"
            "................\n"
            "....F.....F.....\n"
            "....F.....F.....\n"
            "....FF...FF.....\n"
            "....FF...FF.....\n"
            "....F.F.F.F.....\n"
            "....F.F.F.F.....\n"
            "....F..F..F.....\n"
            "....F..F..F.....\n"
            "................\n"
            "................\n");
  EXPECT_EQ(GetX(), 5) << "OutTextXY leaves the current point";
  EXPECT_EQ(GetY(), 6);
}

TEST_F(GraphTextTest, TextWidthIsTheDistanceTheTextAdvances) {
  SetTextStyle(kSmallFont, kHorizDir, 4);
  SetColor(11);
  OutTextXY(1, 4, "Hello, 7g");
  const Surface whole = Screen();
  ClearDevice();
  OutTextXY(1, 4, "He");
  OutTextXY(1 + TextWidth("He"), 4, "llo,");
  OutTextXY(1 + TextWidth("Hello,"), 4, " 7g");
  EXPECT_EQ(Picture(Screen()), Picture(whole));
  EXPECT_NE(Picture(whole).find('B'), std::string::npos);
}

TEST_F(GraphTextTest, CharactersTheStrokedFontLacksAdvanceLikeABlank) {
  SetTextStyle(kSmallFont, kHorizDir, 4);
  OutTextXY(0, 2, "A B");
  const Surface with_blank = Screen();
  ClearDevice();
  OutTextXY(0, 2,
            "A\x80"
            "B");
  EXPECT_EQ(Picture(Screen()), Picture(with_blank));
  EXPECT_EQ(TextWidth("\x01\x80\xFF"), 3 * TextWidth(" "));
  EXPECT_GT(TextWidth(" "), 0);
}

TEST_F(GraphTextTest, AViewportOnlyTextHeightHighLosesTheDescenders) {
  SetTextStyle(kSmallFont, kHorizDir, 4);
  SetColor(10);
  const int x = 3, y = 5;
  OutTextXY(x, y, "gp");
  const Surface whole = Screen();
  const int h = TextHeight("gp"), w = TextWidth("gp");
  bool descends = false;
  for (int px = 0; px < whole.Width(); ++px) descends |= whole.At(px, y + h + 1) != 0;
  ASSERT_TRUE(descends) << "g and p reach below the baseline";

  ClearDevice();
  SetViewPort(x, y, x + w, y + h, true);
  OutTextXY(0, 0, "gp");
  for (int py = 0; py < Screen().Height(); ++py) {
    for (int px = 0; px < Screen().Width(); ++px) {
      const bool inside = px >= x && px <= x + w && py >= y && py <= y + h;
      ASSERT_EQ(Screen().At(px, py), inside ? whole.At(px, py) : 0)
          << "pixel (" << px << ", " << py << ")";
    }
  }
}

// A text drawn where the last one was, in another colour (the end-of-pass
// prompt's blink), sets the same pixels as when it is worked out afresh;
// and so does one that differs from the last in anything but its colour.
TEST_F(GraphTextAnySizeTest, TextDrawnAgainSetsThePixelsOfATextDrawnAfresh) {
  const struct {
    const char* name;
    std::function<void()> change;
    const char* text;
    int x;
  } cases[] = {
      {"the same text in another colour", [] {}, "Ab7g", 1},
      {"another text", [] {}, "Ab7q", 1},
      {"a pixel to the right", [] {}, "Ab7g", 2},
      {"the viewport moved by a pixel", [] { SetViewPort(3, 2, 30, 20, true); }, "Ab7g", 1},
      {"the viewport smaller", [] { SetViewPort(2, 2, 12, 20, true); }, "Ab7g", 1},
      {"clipping off", [] { SetViewPort(2, 2, 12, 20, false); }, "Ab7g", 1},
      {"another size", [] { SetTextStyle(kSmallFont, kHorizDir, 5); }, "Ab7g", 1},
      {"the other font", [] { SetTextStyle(kDefaultFont, kHorizDir, 1); }, "Ab7g", 1},
      {"a wider screen, the same viewport",
       [this] {
         StartGraphicsAt(48, 24);
         SetViewPort(2, 2, 30, 20, true);
         SetTextStyle(kSmallFont, kHorizDir, 4);
       },
       "Ab7g", 1},
  };
  for (const auto& c : cases) {
    // draw(afresh): the first text, the change, the second text; afresh
    // puts an empty text in between, so that the second is worked out anew.
    auto draw = [&](bool afresh) {
      StartGraphicsAt(40, 24);
      OutTextXY(0, 0, "");  // nothing known from an earlier round
      Screen().Fill(1);
      SetViewPort(2, 2, 30, 20, true);
      SetTextStyle(kSmallFont, kHorizDir, 4);
      SetColor(12);
      OutTextXY(1, 3, "Ab7g");
      c.change();
      if (afresh) OutTextXY(1, 3, "");
      SetColor(10);
      OutTextXY(c.x, 3, c.text);
      // The picture, and the latest text as the frame tells the hosts.
      const DrawnText& t = DrawnTexts().back();
      return Picture(Screen()) + std::to_string(t.x) + "," + std::to_string(t.y) + " " +
             std::to_string(t.width) + "x" + std::to_string(t.height) + " in " +
             std::to_string(t.colour) + ": " + t.cp866;
    };
    const std::string afresh = draw(true);
    EXPECT_NE(afresh.find('A'), std::string::npos) << c.name << ": the second text is drawn";
    EXPECT_NE(afresh.find(" in 10: "), std::string::npos) << c.name << ": " << afresh;
    EXPECT_EQ(draw(false), afresh) << c.name;
  }
}

// The frame tells the hosts when the only change since the screen was last
// shown is the latest text drawn again in a new colour: then they need not
// compare its pixels.
TEST_F(GraphTextTest, ATextRecolouredIsSaidSoOnlyWhenNothingElseChangedSinceShown) {
  const struct {
    const char* name;
    std::function<void()> change;
    bool said;
  } cases[] = {
      {"the latest text in a new colour", [] { SetColor(10), OutTextXY(1, 3, "Ab"); }, true},
      {"the same colour again", [] { SetColor(12), OutTextXY(1, 3, "Ab"); }, true},
      {"nothing", [] {}, false},
      {"recoloured twice (shown in neither)",
       [] { SetColor(11), OutTextXY(1, 3, "Ab"), SetColor(10), OutTextXY(1, 3, "Ab"); }, false},
      {"a pixel drawn before",
       [] { PutPixel(0, 0, 5), SetColor(10), OutTextXY(1, 3, "Ab"); }, false},
      {"a pixel drawn after",
       [] { SetColor(10), OutTextXY(1, 3, "Ab"), PutPixel(0, 0, 5); }, false},
      {"another text, then the first again",
       [] { OutTextXY(1, 12, "C"), SetColor(10), OutTextXY(1, 3, "Ab"); }, false},
      {"the screen cleared and the text drawn again",
       [] { ClearDevice(), SetColor(10), OutTextXY(1, 3, "Ab"); }, false},
  };
  for (const auto& c : cases) {
    StartGraphicsAt(40, 24);
    SetColor(12);
    OutTextXY(1, 3, "Ab");
    NoteShown();
    c.change();
    const Recoloured said = RecolouredSinceShown();
    if (!c.said) {
      EXPECT_EQ(said.text, -1) << c.name;
      continue;
    }
    const auto& pixels = Screen().Pixels();
    EXPECT_EQ(said.text, static_cast<int>(DrawnTexts().size()) - 1) << c.name;
    EXPECT_EQ(said.was, 12) << c.name;
    EXPECT_EQ(said.pixels, static_cast<size_t>(std::count(pixels.begin(), pixels.end(),
                                                          DrawnTexts().back().colour)))
        << c.name;
    NoteShown();
    EXPECT_EQ(RecolouredSinceShown().text, -1) << c.name << ": shown since";
  }
}

TEST_F(GraphTextTest, AnUnknownFontFallsBackToTheDefaultFont) {
  SetTextStyle(kSmallFont, kHorizDir, 4);
  SetTextStyle(7, kHorizDir, 4);
  EXPECT_EQ(GraphResult(), -14);
  EXPECT_EQ(GraphErrorMsg(-14), "Invalid font number");
  EXPECT_EQ(TextHeight("M"), 8);
  EXPECT_EQ(TextWidth("Ab"), 16);
}

}  // namespace
}  // namespace kalvendo::pc
