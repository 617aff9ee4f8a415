// The screen frame: graphics start-up (asking for the driver directory until
// the screen starts) and shut-down, and the screen utilities the pass loop
// and the chart use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kalvendo {

// Seeds the random colours from the clock and sends console text through the
// graphics screen's character cells.
void ScreenInit();

// The directory the graphics layer is asked to look in; the user may replace it.
const std::string& DriverPath();

// Returns once the graphics screen runs; until then reports each failure in
// text mode and asks for another driver directory.
void InitGraphics();
void CloseGraphics();

// Blanks the console text from the top-left and homes the cursor.
void ClearTextWindow();
// The row v pixels above the middle of the current viewport.
int16_t ChartY(int16_t v);
// Blinks s at (x, y) in random colours from light grey to yellow (7..14)
// until a key; returns its code.
uint8_t BlinkPrompt(int16_t x, int16_t y, std::string_view s);

}  // namespace kalvendo
