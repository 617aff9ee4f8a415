// Screen frame module.
#include "app/screen.hpp"

#include "pc/crt.hpp"
#include "pc/graph.hpp"
#include "pc/host.hpp"
#include "pc/runtime.hpp"
#include "pc/surface.hpp"
#include "text/cp866.hpp"
#include "text/strings.hpp"

namespace kalvendo {

using namespace pc;

namespace {

constexpr size_t kMaxPath = 255;
constexpr int kBlinkDelayMs = 200;

std::string driver_path = "e:\\bp\\bgi";
uint32_t random_seed = 0;

// Pseudo-random integer in 0..range-1.
int Random(int range) {
  // An empty range gives 0 and leaves the seed unchanged.
  if (range <= 0) return 0;
  // The seed wraps modulo 2^32. The product's upper 32 bits then scale it to the range: seed
  // 0x80000000 with range 8 gives 4.
  random_seed = random_seed * 134775813u + 1u;
  return static_cast<int>((static_cast<uint64_t>(random_seed) * static_cast<uint32_t>(range)) >>
                          32);
}

}  // namespace

void ScreenInit() {
  // InitGraphics may have replaced the path in an earlier run, so each start puts the first one
  // back.
  driver_path = "e:\\bp\\bgi";
  random_seed = CurrentHost().RandomSeed();
  SetDirectVideo(false);
}

const std::string& DriverPath() { return driver_path; }

void InitGraphics() {
  for (;;) {
    int driver = kDetect;  // every attempt detects afresh
    int mode = 0;
    InitGraph(driver, mode, driver_path);
    const int code = GraphResult();
    if (code == grOk) return;
    ConWriteLn("Graphics error:" + GraphErrorMsg(code));
    // The error names only the kind; the host knows what really went wrong.
    if (!GraphFailureReason().empty()) ConWriteLn(Utf8ToCp866(GraphFailureReason()));
    ConWrite("Enter the correct path to the BGI-driver: ");
    // The answer is tried unchecked on the next round; a wrong or empty one just goes through
    // InitGraph again.
    driver_path = ConReadLine().substr(0, kMaxPath);
  }
}

void CloseGraphics() { CloseGraph(); }

void ClearTextWindow() {
  GotoXY(1, 1);
  const int rows = WindMax().y - WindMin().y;
  const int width = WindMax().x - WindMin().x;
  const std::string blanks = RepeatChar(' ', width);
  for (int i = 0; i < rows; ++i) ConWrite(blanks);
  GotoXY(1, 1);
}

int16_t ChartY(int16_t v) {
  ViewPortType view;
  GetViewSettings(view);
  // Screen rows grow downwards, so v is subtracted: in a viewport 200 pixels high, v = 30 gives
  // row 70.
  return static_cast<int16_t>((view.y2 - view.y1) / 2 - v);
}

uint8_t BlinkPrompt(int16_t x, int16_t y, std::string_view s) {
  const int w = TextWidth(s);
  const int h = TextHeight(s);
  // The viewport fits the text, so it is drawn at (0, 0) below. It stays set on return, and later
  // drawing must set its own.
  SetViewPort(x, y, x + w, y + h, true);
  // A key already waiting skips the loop, and the prompt is then not drawn at all. KeyPressed only
  // looks; ReadKey below takes the key.
  while (!KeyPressed()) {
    Delay(kBlinkDelayMs);
    SetColor(kLightGrey + Random(kYellow - kLightGrey + 1));
    OutTextXY(0, 0, s);
  }
  const uint8_t key = ReadKey();
  IoCheck();
  return key;
}

}  // namespace kalvendo
