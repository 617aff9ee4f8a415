// Start-up order and the pass loop.
#include "kalvendo.hpp"

#include <cmath>

#include "biorhythm.hpp"
#include "calendar.hpp"
#include "common.hpp"
#include "dialogue.hpp"
#include "platform/crt.hpp"
#include "platform/graph.hpp"
#include "platform/runtime.hpp"
#include "screen.hpp"

namespace kalvendo {

using namespace platform;

namespace {

constexpr uint8_t kEsc = 27;

// Lives in Run across passes, so a new pass starts with the dates of the last one and overwrites
// them as the answers come in.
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
    // Here the day and month are read before the year, the reverse of the birth date, so
    // TargetDate.Year is not yet this pass's answer during the call.
    ReadDayMonth(state.TargetDate);
    ConWrite(Cp866("Год: "));
    state.TargetDate.Year = ReadYear();
  }
  PrintReport(state.BirthDate, state.TargetDate);
  DrawChart(state.BirthDate, state.TargetDate);
  return BlinkPrompt(0, 460, kEndOfPassPrompt);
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
    // Dividing by 40.0 keeps the fraction for lround: a GetMaxX() of 639 gives 15.975 and so 16,
    // where integer division would give 15.
    SetPixelsPerDay(static_cast<uint16_t>(std::lround(GetMaxX() / 40.0)));
    ProgramState state;
    // Any key but Esc starts another pass; a Halt thrown inside one also ends the loop.
    while (RunPass(state) != kEsc) {
    }
  } catch (const Halt& halt) {
    status = halt.status;
    report = halt.report;
  }
  // Reached after Esc, with status 0, and after a Halt alike.
  CloseGraphics();
  // After the display is closed, so the person sees it on the terminal.
  if (!report.empty()) WriteTerminal(report);
  return status;
}

}  // namespace kalvendo
