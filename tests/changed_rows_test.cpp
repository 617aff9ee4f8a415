// The rows a back end sends after a change: exactly those that differ from
// what it showed, and what it shows then is the new picture.
#include "hosts/common/changed_rows.hpp"

#include <gtest/gtest.h>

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
    const TargetArea area = CopyChangedArea(surface, shown, {0, 4});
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

TEST(ChangedRowsTest, OnlyTheRowsNamedAreCompared) {
  pc::Surface surface(3, 5);
  std::vector<uint8_t> shown(surface.Pixels());
  surface.Set(0, 1, 9);
  surface.Set(2, 3, 9);
  const TargetArea area = CopyChangedArea(surface, shown, {2, 7});
  EXPECT_EQ(area.rows.first, 3);
  EXPECT_EQ(area.rows.last, 3);
  EXPECT_EQ(area.columns.first, 2);
  EXPECT_EQ(shown[1 * 3 + 0], 0) << "row 1 was not looked at";
  EXPECT_EQ(shown[3 * 3 + 2], 9);
}

}  // namespace
}  // namespace kalvendo::hosts
