// The graphics layer: start-up and shut-down of the 640x480 16-colour
// screen, a clipping viewport, lines and text in two fonts, all drawn into
// one Surface that the console layer shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/frame.hpp"
#include "pc/surface.hpp"

namespace kalvendo::pc {

constexpr int kDetect = 0;
constexpr int kVga = 9;
constexpr int kVgaHi = 2;

constexpr int grOk = 0;
constexpr int grNotDetected = -2;

constexpr int kDefaultFont = 0;
constexpr int kSmallFont = 2;
constexpr int kHorizDir = 0;

struct ViewPortType {
  int x1, y1, x2, y2;
  bool clip;
};

// With driver kDetect opens the host's display. On failure the (negative)
// result is written back into driver and kept for GraphResult.
void InitGraph(int& driver, int& mode, std::string_view path);
// The last result code, reset to grOk by reading it.
int GraphResult();
// Why the host could not open its display at the last InitGraph, in the
// host's words (UTF-8); empty when it opened or gave no reason.
const std::string& GraphFailureReason();
std::string GraphErrorMsg(int code);
void CloseGraph();
bool GraphicsActive();

int GetMaxX();
int GetMaxY();

// Takes effect only when 0 <= x1 <= x2 <= GetMaxX and 0 <= y1 <= y2 <= GetMaxY.
void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
void GetViewSettings(ViewPortType& view);
// Blanks the whole screen and puts the current point at the viewport's origin.
void ClearDevice();

void SetColor(int colour);
int GetColor();
// Lines include both end points and are clipped to the viewport when clipping
// is on (always to the screen).
void Line(int x1, int y1, int x2, int y2);
void MoveTo(int x, int y);
void LineTo(int x, int y);
int GetX();
int GetY();
void PutPixel(int x, int y, int colour);

// font kDefaultFont (8x8 cells, size 1..10) or kSmallFont (stroked, size 4 is 1:1).
void SetTextStyle(int font, int direction, int size);
// Height of "M" in the current font, whatever the string.
int TextHeight(std::string_view text);
int TextWidth(std::string_view text);
// Left/top justified: the 8x8 cell starts at (x, y); the stroked font's
// baseline lies TextHeight below y.
void OutTextXY(int x, int y, std::string_view text);

// Text drawn on the screen since it was last cleared, for the frame (a host
// shows it as text). Text drawn at the same place as earlier text replaces it.
const std::vector<DrawnText>& DrawnTexts();
// Whether the only change since NoteShown is the latest text drawn again in
// another colour (its pixels and nothing else), and NoteShown, said when the
// screen is shown.
Recoloured RecolouredSinceShown();
void NoteShown();

// The screen both layers draw on. Valid for the whole run; its size is the
// one the display was opened with (640x480 unless a test asks otherwise).
Surface& Screen();
// For tests: the size the next InitGraph opens (default 640x480).
void SetScreenSize(int width, int height);
// For tests: the graphics layer as before its first InitGraph, the display
// forgotten rather than closed.
void ResetGraph();

}  // namespace kalvendo::pc
