// The program: start-up in order, then passes of questions, report, chart
// and the blinking prompt, until Esc. Runs on any host, so tests drive the
// real loop.
#pragma once

#include "app/texts.hpp"
#include "pc/host.hpp"

namespace kalvendo {

inline constexpr const char* kBanner =
    "Kalvendo v1.0 - a biorhythm calculator by the Kalvendo developers";
inline constexpr const char* kEndOfPassPrompt = "Press any key to continue or Esc to exit";
// The screen row the end-of-pass prompt blinks at.
inline constexpr int kPromptY = 460;

// Runs the whole program on the host, speaking the language, and returns
// its exit status.
int Run(pc::Host& host, Language language = Language::kRussian);

}  // namespace kalvendo
