// The rows that changed since the last frame.
#include "hosts/common/changed_rows.hpp"

#include <algorithm>
#include <cstring>

namespace kalvendo::platform {

namespace {

// Eight bytes at a time: the browser's C library compares byte by byte, and
// a whole frame is compared at every blink of the prompt.
bool SameBytes(const uint8_t* a, const uint8_t* b, size_t count) {
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= count; i += sizeof(uint64_t)) {
    uint64_t word_a, word_b;
    std::memcpy(&word_a, a + i, sizeof word_a);
    std::memcpy(&word_b, b + i, sizeof word_b);
    if (word_a != word_b) return false;
  }
  for (; i < count; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

RowSpan CopyChangedRows(const Surface& surface, std::vector<uint8_t>& shown) {
  RowSpan changed{0, -1};
  const int width = surface.Width();
  const uint8_t* pixels = surface.Pixels().data();
  for (int y = 0; y < surface.Height(); ++y) {
    const size_t offset = static_cast<size_t>(y) * width;
    if (SameBytes(pixels + offset, shown.data() + offset, static_cast<size_t>(width))) continue;
    std::copy(pixels + offset, pixels + offset + width, shown.begin() + offset);
    if (changed.last < changed.first) changed.first = y;
    changed.last = y;
  }
  return changed;
}

}  // namespace kalvendo::platform
