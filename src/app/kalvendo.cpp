// Start-up order and the pass loop.
#include "app/kalvendo.hpp"

#include <cmath>

#include "app/biorhythm.hpp"
#include "app/calendar.hpp"
#include "text/cp866.hpp"
#include "app/dialogue.hpp"
#include "pc/crt.hpp"
#include "pc/graph.hpp"
#include "pc/runtime.hpp"
#include "app/screen.hpp"

namespace kalvendo {

using namespace platform;

namespace {

constexpr uint8_t kEsc = 27;

struct ProgramState {
  CalendarDate BirthDate;
  CalendarDate TargetDate;
};

// One pass; returns the key that ended it.
uint8_t RunPass(ProgramState& state) {
  ClearTextWindow();
  ClearDevice();
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);

  ConWriteLn(kBanner);
  ConWriteLn();
  ConWrite(Cp866("Введите год своего рождения: "));
  state.BirthDate.Year = ReadYear();
  ConWrite(Cp866("Введите дату своего рождения [день/месяц]: "));
  ReadDayMonth(state.BirthDate);
  if (AskYesNo(Cp866("Делать расчет на текущую дату [y/n] ?"))) {
    Today(state.TargetDate);
  } else {
    ConWrite(Cp866("Дата [день/месяц]: "));
    ReadDayMonth(state.TargetDate);
    ConWrite(Cp866("Год: "));
    state.TargetDate.Year = ReadYear();
  }
  PrintReport(state.BirthDate, state.TargetDate);
  DrawChart(state.BirthDate, state.TargetDate);
  return BlinkPrompt(0, kPromptY, kEndOfPassPrompt);
}

}  // namespace

int Run(Host& host) {
  SetHost(&host);
  int status = 0;
  std::string report;
  try {
    CrtInit();
    ScreenInit();
    InitGraphics();
    SetPixelsPerDay(static_cast<uint16_t>(std::lround(GetMaxX() / static_cast<double>(kWindowDays))));
    ProgramState state;
    while (RunPass(state) != kEsc) {
    }
  } catch (const Halt& halt) {
    status = halt.status;
    report = halt.report;
  }
  CloseGraphics();
  // After the display is closed, so the person sees it on the terminal.
  if (!report.empty()) WriteTerminal(report);
  return status;
}

}  // namespace kalvendo
