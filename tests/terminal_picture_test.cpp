// The terminal's symbols after a change in a strip of the picture that
// stays coloured (the layout stays as it was): the cells it reaches are
// written again, in their new colour, and only those.
#include "hosts/terminal/terminal_picture.hpp"

#include "hosts/common/changed_rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvendo::testing {
namespace {

using hosts::TerminalGraphics;
using hosts::RowSpan;
using hosts::TerminalPicture;

// An 80x25 terminal showing a black picture with one green band, rows
// 400..415: a blank terminal row for the black above it, then the band's
// strip on row 2 (counted from 1).
struct Band {
  pc::Surface surface;
  pc::ConsoleGrid console;
  std::vector<pc::DrawnText> texts;
  TerminalPicture picture{TerminalGraphics::kSymbols};

  Band() {
    surface.FillRect(0, 400, 639, 415, pc::kGreen);
    picture.Resize(80, 25, 0, 0);
    picture.Update(Frame());
  }
  pc::Frame Frame() const { return {surface, console, texts}; }
};

TEST(TerminalPictureTest, AStripRecolouredIsWrittenAgainInItsNewColour) {
  Band band;
  band.surface.FillRect(0, 400, 7, 415, pc::kRed);
  const std::string out = band.picture.Update(band.Frame(), {400, 415});
  // The first cell of the strip's row, red on black or black on red.
  EXPECT_NE(out.find("\x1b[2;1H"), std::string::npos) << out;
  EXPECT_TRUE(out.find("\x1b[31;") != std::string::npos ||
              out.find(";41m") != std::string::npos)
      << out;
  EXPECT_EQ(band.picture.Update(band.Frame(), {400, 415}), "") << "nothing changed since";
}

TEST(TerminalPictureTest, ATextRecolouredOnAStripWritesOnlyItsCharacters) {
  Band band;
  // A text's box on the band, its pixels in its colour, reaching two cells
  // past its three characters: its pixels are left out of the symbols
  // there too, so those cells stay the band's.
  band.surface.FillRect(80, 402, 119, 409, pc::kWhite);
  band.texts.push_back({80, 400, 40, 16, pc::kWhite, "abc"});
  band.picture.Update(band.Frame(), {400, 415});
  band.surface.FillRect(80, 402, 119, 409, pc::kYellow);
  band.texts.back().colour = pc::kYellow;
  const std::string out = band.picture.Update(band.Frame(), {402, 409});
  // Row 2 from column 11: the three characters in yellow (ANSI 93) on black.
  EXPECT_EQ(out, "\x1b[2;11H\x1b[93;40mabc\x1b[0m");
}

// A back end gives the rows and columns drawn on since the last frame; only
// there (and in the boxes of texts that changed) may the strips differ, and
// only there can a row have turned black or coloured.
TEST(TerminalPictureTest, ChangesAreFoundInTheAreaGivenAndInTheBoxesOfChangedTexts) {
  const struct {
    const char* what;
    void (*change)(Band&);
    RowSpan rows;
    hosts::Span columns;
    std::vector<std::string> written;  // each found in the bytes
  } cases[] = {
      {"a cell recoloured",
       [](Band& b) { b.surface.FillRect(0, 400, 7, 415, pc::kRed); },
       {400, 415}, {0, 7}, {"\x1b[2;1H", ";41m"}},
      {"a coloured row's colour gone from the columns drawn on, kept in others",
       [](Band& b) { b.surface.FillRect(0, 400, 7, 415, pc::kBlack); },
       {400, 415}, {0, 7}, {"\x1b[2;1H"}},
      {"a black row turned coloured in the columns drawn on: the band moves down",
       [](Band& b) { b.surface.FillRect(0, 300, 7, 300, pc::kRed); },
       {300, 300}, {0, 7}, {"\x1b[2;1H\x1b[30;41m", "\x1b[4;1H\x1b[37;42m"}},
      {"a text recoloured over pixels left in its old colour: they show",
       [](Band& b) { b.texts.back().colour = pc::kYellow; },
       {0, -1}, {0, -1}, {"\x1b[2;11H\x1b[93;40mabc", ";107m"}},
      {"a text of more characters than its box has cells: all of them",
       [](Band& b) { b.texts.back() = {80, 400, 16, 16, pc::kYellow, "abcdefgh"}; },
       {0, -1}, {0, -1}, {"\x1b[2;11H\x1b[93;40mabcdefgh"}},
  };
  for (const auto& c : cases) {
    Band band;
    band.surface.FillRect(80, 402, 119, 409, pc::kWhite);
    band.texts.push_back({80, 400, 40, 16, pc::kWhite, "abc"});
    band.picture.Update(band.Frame());
    c.change(band);
    const std::string out = band.picture.Update(band.Frame(), c.rows, c.columns);
    for (const std::string& bytes : c.written) {
      EXPECT_NE(out.find(bytes), std::string::npos) << c.what << ": " << out;
    }
  }
}

// A line drawn at a cell's edge is thickened into its neighbour's samples:
// that cell changes too, though no pixel of it was drawn on.
TEST(TerminalPictureTest, ALineAtACellsEdgeChangesItsNeighbourToo) {
  Band band;
  band.surface.FillRect(0, 400, 15, 415, pc::kBlack);
  band.picture.Update(band.Frame());
  band.surface.FillRect(8, 400, 8, 415, pc::kRed);
  const std::string out = band.picture.Update(band.Frame(), {400, 415}, {8, 8});
  EXPECT_NE(out.find("\x1b[2;1H"), std::string::npos) << out;
  EXPECT_EQ(band.picture.Update(band.Frame()), "") << "nothing left unwritten";
}

// The blinking prompt: a text alone on black, its pixels set again in new
// colours, the frame saying so. Its bytes are worked out from the text
// alone, and are those that comparing the pixels gives.
struct Prompt {
  pc::Surface surface;
  pc::ConsoleGrid console;
  std::vector<pc::DrawnText> texts{{80, 400, 40, 16, pc::kWhite, "abc"}};
  pc::PixelList pixels;

  Prompt() {
    for (uint32_t y = 402; y <= 409; ++y) {
      for (uint32_t x = 80; x < 120; x += 3) pixels.offsets.push_back(y * 640 + x);
    }
    pixels.Take(640);
    surface.SetEach(pixels, pc::kWhite);
  }
  void Recolour(uint8_t colour) {
    surface.ClearDirty();
    surface.SetEach(pixels, colour);
    texts.back().colour = colour;
  }
  pc::Frame Frame(pc::Recoloured said = {}) const { return {surface, console, texts, said}; }
  // What comparing the pixels writes for the change since the last frame.
  std::string Compared(TerminalPicture& picture) const {
    const hosts::TargetArea dirty = hosts::DirtyArea(surface);
    return picture.Update(Frame(), dirty.rows, dirty.columns);
  }
};

void Show(TerminalPicture& picture, const Prompt& prompt) {
  picture.Resize(80, 25, 0, 0);
  picture.Update(prompt.Frame());
}

TEST(TerminalPictureTest, ATextRecolouredAloneIsWrittenFromItsCharacters) {
  Prompt prompt;
  TerminalPicture told{TerminalGraphics::kSymbols}, compared{TerminalGraphics::kSymbols};
  Show(told, prompt);
  Show(compared, prompt);
  uint8_t was = pc::kWhite;
  for (const uint8_t colour : {pc::kYellow, pc::kLightRed, pc::kLightRed, pc::kWhite}) {
    prompt.Recolour(colour);
    const std::string* bytes = told.Recoloured(prompt.Frame({0, was, prompt.pixels.offsets.size()}));
    ASSERT_NE(bytes, nullptr) << int{colour};
    EXPECT_EQ(*bytes, prompt.Compared(compared)) << int{colour};
    EXPECT_EQ(bytes->empty(), colour == was) << *bytes;
    was = colour;
  }
  EXPECT_EQ(told.Update(prompt.Frame()), "") << "nothing left unwritten";
}

// Where the text's box holds more than its pixels on black, or the frame's
// word does not hold, the pixels are compared; the picture is then as if it
// had never been told.
TEST(TerminalPictureTest, ATextRecolouredIsComparedWhereItsBoxHoldsMore) {
  const struct {
    const char* what;
    void (*before)(Prompt&);  // before it is first shown
    void (*after)(Prompt&);   // after the recolour
    int pixels_off;           // from the number of its pixels the frame says
  } cases[] = {
      {"a pixel of its new colour in its box, not its own",
       [](Prompt& p) { p.surface.Set(81, 403, pc::kYellow); }, [](Prompt&) {}, 0},
      {"a pixel of another colour in its box", [](Prompt& p) { p.surface.Set(81, 403, pc::kRed); },
       [](Prompt&) {}, 0},
      {"another text's box over its box",
       [](Prompt& p) { p.texts.insert(p.texts.begin(), {110, 405, 40, 16, pc::kRed, "x"}); },
       [](Prompt&) {}, 0},
      {"a pixel changed outside its box", [](Prompt&) {},
       [](Prompt& p) { p.surface.Set(300, 300, pc::kRed); }, 0},
      {"a number of pixels that is not its own", [](Prompt&) {}, [](Prompt&) {}, 1},
  };
  for (const auto& c : cases) {
    Prompt prompt;
    c.before(prompt);
    TerminalPicture told{TerminalGraphics::kSymbols}, compared{TerminalGraphics::kSymbols};
    Show(told, prompt);
    Show(compared, prompt);
    prompt.Recolour(pc::kYellow);
    c.after(prompt);
    const pc::Recoloured said{static_cast<int>(prompt.texts.size()) - 1, pc::kWhite,
                              prompt.pixels.offsets.size() + c.pixels_off};
    EXPECT_EQ(told.Recoloured(prompt.Frame(said)), nullptr) << c.what;
    const std::string expected = prompt.Compared(compared);
    EXPECT_FALSE(expected.empty()) << c.what;
    EXPECT_EQ(prompt.Compared(told), expected) << c.what;
  }
}

}  // namespace
}  // namespace kalvendo::testing
