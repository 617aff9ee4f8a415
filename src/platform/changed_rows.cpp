// The rows that changed since the last frame.
#include "platform/changed_rows.hpp"

#include <algorithm>

namespace kalvendo::platform {

// `shown` must already hold width * height bytes, since nothing here resizes it. Differing rows
// are copied into it, so the next call compares against this picture.
RowSpan CopyChangedRows(const Surface& surface, std::vector<uint8_t>& shown) {
  RowSpan changed{0, -1};
  const int width = surface.Width();
  const uint8_t* pixels = surface.Pixels().data();
  for (int y = 0; y < surface.Height(); ++y) {
    const size_t offset = static_cast<size_t>(y) * width;
    if (std::equal(pixels + offset, pixels + offset + width, shown.begin() + offset)) continue;
    std::copy(pixels + offset, pixels + offset + width, shown.begin() + offset);
    // The span is empty only until the first differing row, so `first` stays while `last` moves
    // on: changes in rows 3 and 7 give {3, 7}, though 4 to 6 matched.
    if (changed.last < changed.first) changed.first = y;
    changed.last = y;
  }
  return changed;
}

}  // namespace kalvendo::platform
