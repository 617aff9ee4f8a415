// Golden screens: a frame is compared, palette index by palette index, with
// a reviewed PNG in tests/golden. On a mismatch, or when the golden is not
// there yet, the frame is written into the build tree as NAME-ACTUAL.png for
// a person to look at (the source tree is never written to); only a
// looked-at image is ever copied into a golden.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/kalvendo.hpp"
#include "pc/surface.hpp"

#ifdef KALVENDO_GOLDEN_DIR
#include <gtest/gtest.h>
#endif

namespace kalvendo::testing {

// The end-of-pass prompt blinks in random colours; a comparison across runs
// with different histories can ask to compare its shape only.
inline pc::Surface WithPromptInOneColour(const pc::Surface& frame) {
  pc::Surface copy = frame;
  for (int y = kPromptY; y < frame.Height(); ++y)
    for (int x = 0; x < frame.Width(); ++x)
      if (copy.At(x, y) != 0) copy.Set(x, y, 15);
  return copy;
}

// Empty when the frame matches the golden; otherwise what differs, with the
// frame written to actual_path.
inline std::string CompareWithGolden(const pc::Surface& frame, const std::string& golden_path,
                                     const std::string& actual_path, bool prompt_shape_only) {
  pc::Surface golden(1, 1);
  std::string why;
  if (!pc::ReadPng(golden_path, golden, why)) {
    pc::WritePng(frame, actual_path);
    return "no golden " + golden_path + " (" + why + "); wrote " + actual_path + " to look at";
  }
  if (golden.Width() != frame.Width() || golden.Height() != frame.Height()) {
    pc::WritePng(frame, actual_path);
    return "size differs from " + golden_path + "; wrote " + actual_path;
  }
  if (prompt_shape_only) golden = WithPromptInOneColour(golden);
  const pc::Surface compared = prompt_shape_only ? WithPromptInOneColour(frame) : frame;
  int differing = 0, first_x = -1, first_y = -1;
  for (int y = 0; y < frame.Height(); ++y) {
    for (int x = 0; x < frame.Width(); ++x) {
      if (compared.At(x, y) != golden.At(x, y) && differing++ == 0) first_x = x, first_y = y;
    }
  }
  if (differing == 0) {
    std::remove(actual_path.c_str());
    return {};
  }
  pc::WritePng(frame, actual_path);
  return std::to_string(differing) + " pixels differ from " + golden_path + ", first at (" +
         std::to_string(first_x) + "," + std::to_string(first_y) +
         "): " + std::to_string(compared.At(first_x, first_y)) + " instead of " +
         std::to_string(golden.At(first_x, first_y)) + "; wrote " + actual_path;
}

#ifdef KALVENDO_GOLDEN_DIR
inline ::testing::AssertionResult MatchesGolden(const pc::Surface& frame, const std::string& name,
                                                bool prompt_shape_only = false) {
  std::filesystem::create_directories(KALVENDO_ACTUAL_DIR);
  const std::string failure = CompareWithGolden(
      frame, std::string(KALVENDO_GOLDEN_DIR) + "/" + name + ".png",
      std::string(KALVENDO_ACTUAL_DIR) + "/" + name + "-ACTUAL.png", prompt_shape_only);
  if (failure.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << failure;
}
#endif

}  // namespace kalvendo::testing
