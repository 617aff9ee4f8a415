// The rows that changed since the last frame.
#include "hosts/common/changed_rows.hpp"

#include <algorithm>
#include <cstring>

namespace kalvendo::hosts {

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

TargetArea CopyChangedArea(const pc::Surface& surface, std::vector<uint8_t>& shown, Span rows) {
  TargetArea changed;
  const int width = surface.Width();
  const uint8_t* pixels = surface.Pixels().data();
  const int last = std::min(rows.last, surface.Height() - 1);
  for (int y = std::max(rows.first, 0); y <= last; ++y) {
    const size_t offset = static_cast<size_t>(y) * width;
    const uint8_t* now = pixels + offset;
    uint8_t* was = shown.data() + offset;
    if (SameBytes(now, was, static_cast<size_t>(width))) continue;
    int left = 0;
    while (now[left] == was[left]) ++left;
    int right = width - 1;
    while (now[right] == was[right]) --right;
    std::copy(now, now + width, was);
    if (changed.rows.last < changed.rows.first) {
      changed.rows.first = y;
      changed.columns = {left, right};
    }
    changed.rows.last = y;
    changed.columns.first = std::min(changed.columns.first, left);
    changed.columns.last = std::max(changed.columns.last, right);
  }
  return changed;
}

RowSpan CopyChangedRows(const pc::Surface& surface, std::vector<uint8_t>& shown) {
  return CopyChangedArea(surface, shown, {0, surface.Height() - 1}).rows;
}

}  // namespace kalvendo::hosts
