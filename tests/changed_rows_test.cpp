// The rows a back end sends after a change: exactly those that differ from
// what it showed, and what it shows then is the new picture.
#include "hosts/common/changed_rows.hpp"

#include <gtest/gtest.h>

namespace kalvendo::platform {
namespace {

TEST(ChangedRowsTest, FindsTheFirstAndLastChangedRowAndTakesThem) {
  struct Case {
    const char* name;
    std::vector<int> changed_rows;
    int first, last;
  };
  const Case cases[] = {
      {"none", {}, 0, -1},
      {"the top row", {0}, 0, 0},
      {"the bottom row", {4}, 4, 4},
      {"two apart, the rows between unchanged", {1, 3}, 1, 3},
  };
  for (const Case& c : cases) {
    Surface surface(3, 5);
    std::vector<uint8_t> shown(surface.Pixels());
    for (int y : c.changed_rows) surface.Set(2, y, 9);
    const RowSpan span = CopyChangedRows(surface, shown);
    EXPECT_EQ(span.first, c.first) << c.name;
    EXPECT_EQ(span.last, c.last) << c.name;
    EXPECT_EQ(shown, surface.Pixels()) << c.name;
    const RowSpan again = CopyChangedRows(surface, shown);
    EXPECT_LT(again.last, again.first) << c.name << ": nothing changed the second time";
  }
}

}  // namespace
}  // namespace kalvendo::platform
