// The picture's rows as a kitty graphics protocol image (kitty, Konsole,
// Ghostty, WezTerm). Our own encoder: libchafa's images ask for replies,
// which would arrive as keys.
#pragma once

#include <string>

#include "pc/surface.hpp"

namespace kalvendo::hosts {

// Rows top..top+height-1 of the picture as image `id` (black below the
// picture's last row), placed at the cursor, which stays where it is; the
// terminal is asked for no reply.
std::string KittyImage(const pc::Surface& picture, int top, int height, int id);
// Deletes image `id` and its placements.
std::string KittyDelete(int id);
// Deletes every image the program placed.
std::string KittyDeleteAll();

}  // namespace kalvendo::hosts
