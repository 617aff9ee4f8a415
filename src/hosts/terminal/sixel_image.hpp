// The picture's rows as a sixel image, for terminals that show sixel
// graphics (xterm as a VT340, foot, mlterm). Our own encoder: libchafa's
// quantises the palette, and its colours come back off by a few levels.
#pragma once

#include <string>

#include "pc/surface.hpp"

namespace kalvendo::hosts {

// Rows top..top+height-1 of the picture as one sixel image, every pixel
// painted (black too, and black below the picture's last row), so it covers
// whatever the terminal showed there.
std::string SixelImage(const pc::Surface& picture, int top, int height);

}  // namespace kalvendo::hosts
