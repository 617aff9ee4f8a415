// The generated glyph tables: cells a user reads on the console and the
// graphics screen, and the stroked font's proportions.
#include "pc/fonts/fonts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>

namespace kalvendo::pc::fonts {
namespace {

std::span<const uint8_t> Cell16(uint8_t code) { return kCell16[code]; }
std::span<const uint8_t> Cell8(uint8_t code) { return kCell8[code]; }

bool Blank(std::span<const uint8_t> rows) {
  return std::all_of(rows.begin(), rows.end(), [](uint8_t bits) { return bits == 0; });
}

bool Same(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return std::equal(a.begin(), a.end(), b.begin());
}

TEST(FontCells, BlankCodesAreBlankInBothSizes) {
  for (uint8_t code : {0x00, 0x20, 0xFF}) {
    EXPECT_TRUE(Blank(Cell16(code))) << "code " << int{code};
    EXPECT_TRUE(Blank(Cell8(code))) << "code " << int{code};
  }
}

TEST(FontCells, GlyphsThatMustNotBeConfusedDiffer) {
  struct Pair {
    uint8_t a, b;
  };
  const Pair pairs[] = {
      {'A', 0xAD},   // Latin A and Cyrillic н
      {'A', 'H'},    // two Latin capitals
      {0xAD, 'H'},   // н is a small letter, not a capital H
      {'M', 'N'},    // close shapes, easily mixed up at 8x8
      {0x10, 0x11},  // ► and ◄
  };
  for (const Pair& p : pairs) {
    for (auto cell : {Cell16, Cell8}) {
      EXPECT_FALSE(Blank(cell(p.a))) << "code " << int{p.a};
      EXPECT_FALSE(Blank(cell(p.b))) << "code " << int{p.b};
      EXPECT_FALSE(Same(cell(p.a), cell(p.b))) << "codes " << int{p.a} << " and " << int{p.b};
    }
  }
}

// Box lines must join their neighbours: ─ across the whole cell width, │
// down its whole height.
TEST(FontCells, BoxLinesReachTheCellEdges) {
  for (auto cell : {Cell16, Cell8}) {
    const auto horizontal = cell(0xC4);
    EXPECT_NE(std::find(horizontal.begin(), horizontal.end(), 0xFF), horizontal.end());
    const auto vertical = cell(0xB3);
    EXPECT_NE(vertical[0], 0);
    EXPECT_TRUE(std::all_of(vertical.begin(), vertical.end(),
                            [&](uint8_t bits) { return bits == vertical[0]; }));
  }
}

// ▌ and ▐ show that the top bit is the leftmost pixel, not a mirror image.
TEST(FontCells, HalfBlocksFillTheirOwnSide) {
  struct Block {
    uint8_t code, row;
  };
  for (const Block& block : {Block{0xDD, 0xF0}, Block{0xDE, 0x0F}}) {
    for (auto cell : {Cell16, Cell8}) {
      const auto rows = cell(block.code);
      EXPECT_TRUE(
          std::all_of(rows.begin(), rows.end(), [&](uint8_t bits) { return bits == block.row; }))
          << "code " << int{block.code};
    }
  }
}

const StrokeGlyph& Stroke(char c) { return kStrokeGlyphs[c - kStrokeFirst]; }

TEST(FontStrokes, CapitalMStandsOnTheBaseline) {
  const StrokeGlyph& m = Stroke('M');
  ASSERT_GT(m.count, 0);
  int top = 0, bottom = -100;
  for (int k = 0; k < m.count; ++k) {
    const StrokePoint& p = kStrokePoints[m.first + k];
    if (p.x == kPenUp) continue;
    top = std::min<int>(top, p.y);
    bottom = std::max<int>(bottom, p.y);
  }
  EXPECT_EQ(bottom, 0);
  EXPECT_NEAR(top, -21, 1);
  EXPECT_NEAR(m.right - m.left, 24, 1);  // N, its neighbour, is 22
}

TEST(FontStrokes, SpaceAdvancesWithoutInk) {
  const StrokeGlyph& space = Stroke(' ');
  EXPECT_EQ(space.count, 0);
  EXPECT_GT(space.right - space.left, 0);
}

}  // namespace
}  // namespace kalvendo::pc::fonts
