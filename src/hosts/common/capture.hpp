// Keeping what the screen shows: the picture as a PNG in the person's
// pictures directory. Host-independent: a back end supplies the key press
// and the title that reports a saved file. The screen's text for the
// clipboard is console_text.hpp's.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host.hpp"
#include "pc/surface.hpp"

namespace kalvendo::hosts {

// Where screenshots go: XDG_PICTURES_DIR from user-dirs.dirs (in
// $XDG_CONFIG_HOME, else ~/.config) when that directory exists, else
// ~/Pictures when it exists, else the home directory.
std::string PicturesDirectory();

// Writes the picture (palette indices, as WritePng does) to a new file
// kalvendo-YYYYMMDD-HHMMSS.png in dir, the local time of `when`; when that
// name is taken, -2, -3, ... before ".png". Never replaces a file. On
// failure returns false with the reason and leaves no file behind.
bool SaveScreenshot(const pc::Surface& picture, const std::string& dir, std::time_t when,
                    std::string& path, std::string& why);

// A window's screenshot of what it shows (`shown`: width x height palette
// indices, row after row) saved now into PicturesDirectory(); returns what
// its title says: "saved PATH" or "could not save the screenshot: WHY".
std::string SaveShownPicture(const std::vector<uint8_t>& shown, int width, int height);

}  // namespace kalvendo::hosts
