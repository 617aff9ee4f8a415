// What changed since the last frame, for the back ends that keep the shown
// picture and send only the rows that differ.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/common/scaler.hpp"
#include "pc/surface.hpp"

namespace kalvendo::hosts {

// Copies the surface's rows that differ from `shown` (the surface's size,
// row after row) into it and returns the first and last of them; last <
// first when none differ.
RowSpan CopyChangedRows(const pc::Surface& surface, std::vector<uint8_t>& shown);
// The same, with the first and last column that differ in any of those rows,
// for a back end whose cost grows with the width it sends; only the rows and
// columns of `area` are compared, the rest known to be as shown.
TargetArea CopyChangedArea(const pc::Surface& surface, std::vector<uint8_t>& shown,
                           TargetArea area);
// The least span holding both; an empty one adds nothing.
Span Joined(Span a, Span b);
// What the surface marks as drawn on since it was last shown.
TargetArea DirtyArea(const pc::Surface& surface);
// All of it.
TargetArea WholeArea(const pc::Surface& surface);

}  // namespace kalvendo::hosts
