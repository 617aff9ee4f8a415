// The rows a back end sends after a change: exactly those that differ from
// what it showed, and what it shows then is the new picture.
#include "hosts/common/changed_rows.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kalvendo::hosts {
namespace {

TEST(ChangedRowsTest, FindsTheChangedRowsAndColumnsAndTakesThem) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> changed;  // x, y
    Span rows, columns;
  };
  const Case cases[] = {
      {"none", {}, {0, -1}, {0, -1}},
      {"the top row's last pixel", {{2, 0}}, {0, 0}, {2, 2}},
      {"the bottom row's first pixel", {{0, 4}}, {4, 4}, {0, 0}},
      {"two apart: the rows and columns between count", {{2, 1}, {0, 3}}, {1, 3}, {0, 2}},
      {"one row, its middle", {{1, 2}}, {2, 2}, {1, 1}},
  };
  for (const Case& c : cases) {
    pc::Surface surface(3, 5);
    std::vector<uint8_t> shown(surface.Pixels());
    for (const auto& [x, y] : c.changed) surface.Set(x, y, 9);
    const TargetArea area = CopyChangedArea(surface, shown, WholeArea(surface));
    EXPECT_EQ(area.rows.first, c.rows.first) << c.name;
    EXPECT_EQ(area.rows.last, c.rows.last) << c.name;
    if (c.rows.last >= c.rows.first) {
      EXPECT_EQ(area.columns.first, c.columns.first) << c.name;
      EXPECT_EQ(area.columns.last, c.columns.last) << c.name;
    }
    EXPECT_EQ(shown, surface.Pixels()) << c.name;
    const RowSpan again = CopyChangedRows(surface, shown);
    EXPECT_LT(again.last, again.first) << c.name << ": nothing changed the second time";
  }
}

// Rows are compared eight bytes at a time from both ends: a change at
// either side of a word's edge, or in the short rest, is found exactly.
TEST(ChangedRowsTest, FindsAChangeAtAnyColumnOfAWideRow) {
  for (const int width : {40, 43}) {
    for (const auto& [left, right] :
         {std::pair{0, 0}, std::pair{7, 8}, std::pair{8, 15}, std::pair{16, 16}, std::pair{1, 38},
          std::pair{width - 1, width - 1}, std::pair{width - 9, width - 8}}) {
      pc::Surface surface(width, 3);
      std::vector<uint8_t> shown(surface.Pixels());
      surface.Set(left, 1, 9);
      surface.Set(right, 1, 9);
      const TargetArea area = CopyChangedArea(surface, shown, WholeArea(surface));
      EXPECT_EQ(area.columns.first, left) << width << " wide, " << left << ".." << right;
      EXPECT_EQ(area.columns.last, right) << width << " wide, " << left << ".." << right;
      EXPECT_EQ(shown, surface.Pixels());
    }
  }
}

TEST(ChangedRowsTest, OnlyTheAreaNamedIsCompared) {
  pc::Surface surface(3, 5);
  std::vector<uint8_t> shown(surface.Pixels());
  surface.Set(0, 1, 9);
  surface.Set(2, 3, 9);
  surface.Set(0, 4, 9);
  const TargetArea area = CopyChangedArea(surface, shown, {{2, 7}, {1, 2}});
  EXPECT_EQ(area.rows.first, 3);
  EXPECT_EQ(area.rows.last, 3);
  EXPECT_EQ(area.columns.first, 2);
  EXPECT_EQ(area.columns.last, 2);
  EXPECT_EQ(shown[1 * 3 + 0], 0) << "row 1 was not looked at";
  EXPECT_EQ(shown[4 * 3 + 0], 0) << "column 0 was not looked at";
  EXPECT_EQ(shown[3 * 3 + 2], 9);
}

// What the surface marks as drawn on is what the back ends compare.
TEST(ChangedRowsTest, TheDirtyAreaIsWhatTheSurfaceMarks) {
  pc::Surface surface(6, 5);
  surface.ClearDirty();
  surface.Set(4, 1, 9);
  surface.Set(2, 3, 9);
  const TargetArea dirty = DirtyArea(surface);
  EXPECT_EQ(dirty.rows.first, 1);
  EXPECT_EQ(dirty.rows.last, 3);
  EXPECT_EQ(dirty.columns.first, 2);
  EXPECT_EQ(dirty.columns.last, 4);
}

}  // namespace
}  // namespace kalvendo::hosts
