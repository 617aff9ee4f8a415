// The terminal's symbols after a change in a strip of the picture that
// stays coloured (the layout stays as it was): the cells it reaches are
// written again, in their new colour, and only those.
#include "hosts/terminal/terminal_picture.hpp"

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

}  // namespace
}  // namespace kalvendo::testing
