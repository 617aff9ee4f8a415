// The shared fixture: each test starts from the program's state as it is
// before start-up (console, graphics layer, screen frame, chart scale) on a
// fresh scripted host whose keys running out cannot pass for an ending of
// the program's own; plus helpers to start graphics and read the screen.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/biorhythm.hpp"
#include "app/screen.hpp"
#include "pc/crt.hpp"
#include "pc/graph.hpp"
#include "pc/host.hpp"
#include "pc/runtime.hpp"
#include "support/virtual_host.hpp"
#include "text/cp866.hpp"

namespace kalvendo::testing {

// Row y of the console as UTF-8, trailing blanks dropped.
inline std::string Row(int y) { return Cp866ToUtf8(pc::RowText(y)); }

// How many pixels of colour c lie in the rectangle (inclusive).
inline int CountColour(const pc::Surface& surface, int x1, int y1, int x2, int y2, uint8_t c) {
  int count = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) count += surface.At(x, y) == c;
  return count;
}
inline int CountColour(int x1, int y1, int x2, int y2, uint8_t c) {
  return CountColour(pc::Screen(), x1, y1, x2, y2, c);
}

class FreshProgram : public ::testing::Test {
 protected:
  static constexpr int kRanOutStatus = hosts::VirtualHost::kRanOutStatus;

  void SetUp() override {
    pc::ResetGraph();
    pc::SetHost(&host);
    pc::CrtInit();
    ScreenInit();
    SetPixelsPerDay(16);  // what start-up sets on a 640-pixel screen
    host.SetQuitStatus(kRanOutStatus);
  }
  void TearDown() override {
    pc::CloseGraph();
    pc::ResetGraph();
    pc::SetHost(nullptr);
  }

  // Starts graphics the way the program does.
  void StartGraphics() {
    int driver = pc::kDetect, mode = 0;
    pc::InitGraph(driver, mode, "");
    ASSERT_EQ(pc::GraphResult(), pc::grOk);
  }
  // The same on a screen of another size.
  void StartGraphicsAt(int width, int height) {
    pc::SetScreenSize(width, height);
    StartGraphics();
  }

  // Runs body; returns the exit status it halted with, or -1 if it returned.
  int HaltStatus(const std::function<void()>& body, std::string* report = nullptr) {
    try {
      body();
    } catch (const pc::Halt& halt) {
      if (report != nullptr) *report = halt.report;
      return halt.status;
    }
    return -1;
  }

  // The colours used in a console cell (1-based column and row), as a bit set.
  static unsigned CellColours(int col, int row) {
    unsigned colours = 0;
    for (int y = 0; y < pc::kCellHeight; ++y)
      for (int x = 0; x < pc::kCellWidth; ++x)
        colours |= 1u << pc::Screen().At((col - 1) * 8 + x, (row - 1) * 16 + y);
    return colours;
  }

  hosts::VirtualHost host;
};

}  // namespace kalvendo::testing
