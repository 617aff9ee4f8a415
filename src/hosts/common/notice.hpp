// A window's message drawn over its own picture while in full screen, where
// the title that would say it is hidden: the same box on every desktop host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hosts/common/scaler.hpp"

namespace kalvendo::hosts {

// Draws the notice (code page 866) into a 32-bit target of width x height
// pixels, only where no picture row is (the picture at `rect`, picture_height
// rows scaled): in the margin beside the picture when that holds 16
// characters a line, else in the rows above it when they hold all of it; in
// the picture's pixel size, or smaller where only that fits; white on black,
// wrapped at the box's width. Where no margin holds it, nothing is drawn.
// Returns the box it took (empty when none).
PictureRect DrawNotice(std::string_view cp866, const PictureRect& rect, int picture_height,
                       uint32_t* target, int width, int height, size_t pitch_px, uint32_t black,
                       uint32_t white);

}  // namespace kalvendo::hosts
