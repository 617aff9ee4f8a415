// Start-up order and the pass loop.
#include "app/kalvendo.hpp"

#include <cmath>

#include "app/biorhythm.hpp"
#include "app/calendar.hpp"
#include "app/dialogue.hpp"
#include "app/screen.hpp"
#include "app/texts.hpp"
#include "pc/crt.hpp"
#include "pc/graph.hpp"
#include "pc/keys.hpp"
#include "pc/runtime.hpp"
#include "text/cp866.hpp"

namespace kalvendo {

using namespace pc;

namespace {

// Runs the program from start-up to the closing of the display. Run sets the host and language,
// starts the text and graphics screens and repeats RunPass until a pass ends with Esc or a Halt is
// thrown. Each pass asks for both dates anew, then prints the report and draws the chart from
// them.
struct ProgramState {
  CalendarDate BirthDate;
  CalendarDate TargetDate;
};

// One pass; returns the key that ended it.
uint8_t RunPass(ProgramState& state) {
  ClearTextWindow();
  ClearDevice();
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);

  const Texts& words = Words();
  ConWriteLn(kBanner);
  ConWriteLn();
  ConWrite(Cp866(words.birth_year_question));
  state.BirthDate.Year = ReadYear();
  ConWrite(Cp866(words.birth_date_question));
  // Fills only Day and Month, so the year read just before is kept.
  ReadDayMonth(state.BirthDate);
  if (AskYesNo(Cp866(words.today_question))) {
    Today(state.TargetDate);
  } else {
    ConWrite(Cp866(words.target_date_question));
    ReadDayMonth(state.TargetDate);
    ConWrite(Cp866(words.target_year_question));
    state.TargetDate.Year = ReadYear();
  }
  PrintReport(state.BirthDate, state.TargetDate);
  DrawChart(state.BirthDate, state.TargetDate);
  return BlinkPrompt(0, kPromptY, kEndOfPassPrompt);
}

}  // namespace

int Run(Host& host, Language language) {
  SetHost(&host);
  SetLanguage(language);
  int status = 0;
  std::string report;
  try {
    CrtInit();
    ScreenInit();
    InitGraphics();
    // Must follow InitGraphics, as it needs the screen's width: a GetMaxX() of 639 over 40 days is
    // 15.975, rounded to 16.
    SetPixelsPerDay(
        static_cast<uint16_t>(std::lround(GetMaxX() / static_cast<double>(kWindowDays))));
    ProgramState state;
    while (RunPass(state) != kEsc) {
    }
  } catch (const Halt& halt) {
    status = halt.status;
    report = halt.report;
  }
  // Reached after Esc and after a Halt alike.
  CloseGraphics();
  // After the display is closed, so the person sees it on the terminal.
  if (!report.empty()) WriteTerminal(report);
  return status;
}

}  // namespace kalvendo
