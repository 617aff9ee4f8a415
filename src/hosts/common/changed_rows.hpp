// What changed since the last frame, for the back ends that keep the shown
// picture and send only the rows that differ.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/common/scaler.hpp"
#include "pc/surface.hpp"

namespace kalvendo::platform {

// Copies the surface's rows that differ from `shown` (the surface's size,
// row after row) into it and returns the first and last of them; last <
// first when none differ.
RowSpan CopyChangedRows(const Surface& surface, std::vector<uint8_t>& shown);

}  // namespace kalvendo::platform
