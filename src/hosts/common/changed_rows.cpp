// The rows that changed since the last frame.
#include "hosts/common/changed_rows.hpp"

#include <algorithm>
#include <cstring>

namespace kalvendo::hosts {

namespace {

// Eight bytes at a time: the browser's C library compares byte by byte, and
// the rows a blink drew on are compared and searched at every blink.
uint64_t Word(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The first index where a and b differ, count when none.
size_t FirstDifference(const uint8_t* a, const uint8_t* b, size_t count) {
  size_t i = 0;
  while (i + sizeof(uint64_t) <= count && Word(a + i) == Word(b + i)) i += sizeof(uint64_t);
  while (i < count && a[i] == b[i]) ++i;
  return i;
}

// The last index where a and b differ; a difference at or after `first` is known.
size_t LastDifference(const uint8_t* a, const uint8_t* b, size_t count, size_t first) {
  size_t end = count;
  while (end >= first + sizeof(uint64_t) &&
         Word(a + end - sizeof(uint64_t)) == Word(b + end - sizeof(uint64_t))) {
    end -= sizeof(uint64_t);
  }
  while (a[end - 1] == b[end - 1]) --end;
  return end - 1;
}

}  // namespace

Span Joined(Span a, Span b) {
  if (a.last < a.first) return b;
  if (b.last < b.first) return a;
  return {std::min(a.first, b.first), std::max(a.last, b.last)};
}

TargetArea DirtyArea(const pc::Surface& surface) {
  return {{surface.DirtyFirst(), surface.DirtyLast()}, {surface.DirtyLeft(), surface.DirtyRight()}};
}

TargetArea WholeArea(const pc::Surface& surface) {
  return {{0, surface.Height() - 1}, {0, surface.Width() - 1}};
}

TargetArea CopyChangedArea(const pc::Surface& surface, std::vector<uint8_t>& shown,
                           TargetArea area) {
  TargetArea changed;
  const int from = std::max(area.columns.first, 0);
  const int to = std::min(area.columns.last, surface.Width() - 1);
  if (from > to) return changed;
  const size_t width = static_cast<size_t>(to - from + 1);
  const uint8_t* pixels = surface.Pixels().data();
  const int last = std::min(area.rows.last, surface.Height() - 1);
  for (int y = std::max(area.rows.first, 0); y <= last; ++y) {
    const size_t offset = static_cast<size_t>(y) * surface.Width() + from;
    const uint8_t* now = pixels + offset;
    uint8_t* was = shown.data() + offset;
    const size_t left_from = FirstDifference(now, was, width);
    if (left_from == width) continue;
    const size_t right_from = LastDifference(now, was, width, left_from);
    std::copy(now + left_from, now + right_from + 1, was + left_from);
    const size_t left = from + left_from, right = from + right_from;
    if (changed.rows.last < changed.rows.first) {
      changed.rows.first = y;
      changed.columns = {static_cast<int>(left), static_cast<int>(right)};
    }
    changed.rows.last = y;
    changed.columns.first = std::min(changed.columns.first, static_cast<int>(left));
    changed.columns.last = std::max(changed.columns.last, static_cast<int>(right));
  }
  return changed;
}

RowSpan CopyChangedRows(const pc::Surface& surface, std::vector<uint8_t>& shown) {
  return CopyChangedArea(surface, shown, WholeArea(surface)).rows;
}

}  // namespace kalvendo::hosts
