// The console's line editor and the dialogue fields under arbitrary keys,
// on the graphics screen as the program runs them.
//
// Input: byte 0 gives how many operation bytes follow (0..16, taken mod 17);
// the operations repeat in turn until the keys run out, which the scripted
// host turns into a Quit. The rest are keys (see key_script.hpp). Operation
// byte b % 5: 0 ReadLine and ParseInteger on its text, 1 ReadDayMonth,
// 2 ReadYear, 3 AskYesNo, 4 move the cursor to the cell that the next two
// operation bytes name (column mod 80, row mod 25). No reads among them:
// all four reads in turn after them.
//
// After every call: the cursor is inside the 80x25 window; a line is at
// most 126 printable characters and parses as the reference rules say; a
// day/month pair is valid; the yes/no question puts the cursor back.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/dialogue.hpp"
#include "app/screen.hpp"
#include "key_script.hpp"
#include "pc/crt.hpp"
#include "pc/graph.hpp"
#include "pc/runtime.hpp"
#include "reference_integer.hpp"
#include "support/virtual_host.hpp"
#include "text/cp866.hpp"

namespace {

using namespace kalvendo;
using namespace kalvendo::pc;
using namespace kalvendo::hosts;

[[noreturn]] void Violation(const char* what, int a = 0, int b = 0) {
  std::fprintf(stderr, "invariant broken: %s (%d, %d)\n", what, a, b);
  std::abort();
}

void CheckCursor() {
  if (WhereX() < 1 || WhereX() > kConsoleColumns || WhereY() < 1 || WhereY() > kConsoleRows) {
    Violation("cursor outside the window", WhereX(), WhereY());
  }
}

void CheckLine(const std::string& line) {
  if (line.size() > static_cast<size_t>(kMaxLineInput))
    Violation("line too long", static_cast<int>(line.size()));
  for (const char c : line) {
    const auto code = static_cast<uint8_t>(c);
    if (code < 32 || code == 127) Violation("control character in a line", code);
  }
  const ParsedInteger parsed = ParseInteger(line);
  const std::optional<int32_t> expected = fuzz::ReferenceInteger(line);
  if ((parsed.error_position == 0) != expected.has_value() ||
      (expected && parsed.value != *expected)) {
    Violation("ParseInteger disagrees with the rules", parsed.error_position, parsed.value);
  }
}

enum Kind { kReadLine, kReadDayMonth, kReadYear, kAskYesNo, kGotoXY, kKindCount };

struct Operation {
  Kind kind;
  int x = 1, y = 1;  // kGotoXY
};

std::vector<Operation> ParseOperations(const uint8_t* bytes, size_t count) {
  std::vector<Operation> ops;
  bool reads = false;
  for (size_t i = 0; i < count; ++i) {
    Operation op{static_cast<Kind>(bytes[i] % kKindCount)};
    if (op.kind == kGotoXY) {
      op.x = 1 + (i + 1 < count ? bytes[i + 1] : 0) % kConsoleColumns;
      op.y = 1 + (i + 2 < count ? bytes[i + 2] : 0) % kConsoleRows;
      i += 2;
    }
    reads |= op.kind != kGotoXY;
    ops.push_back(op);
  }
  // Moves alone would never wait for a key.
  if (!reads) {
    for (const Kind kind : {kReadLine, kReadDayMonth, kReadYear, kAskYesNo}) ops.push_back({kind});
  }
  return ops;
}

void RunOperations(const std::vector<Operation>& ops) {
  const std::string prompt = Cp866("Делать расчет на текущую дату [y/n] ?");
  for (size_t i = 0;; i = (i + 1) % ops.size()) {
    switch (ops[i].kind) {
      case kReadLine:
        CheckLine(ReadLine());
        break;
      case kReadDayMonth: {
        CalendarDate date;
        ReadDayMonth(date);
        if (!IsValidDayMonth(date.Day, date.Month))
          Violation("day/month accepted", date.Day, date.Month);
        break;
      }
      case kReadYear:
        ReadYear();
        break;
      case kAskYesNo: {
        const int x = WhereX(), y = WhereY();
        AskYesNo(prompt);
        if (WhereX() != x || WhereY() != y)
          Violation("yes/no question moved the cursor", WhereX(), WhereY());
        break;
      }
      case kGotoXY:
        GotoXY(ops[i].x, ops[i].y);
        break;
      case kKindCount:
        break;
    }
    CheckCursor();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t op_count = std::min<size_t>(data[0] % 17, size - 1);
  const std::vector<Operation> ops = ParseOperations(data + 1, op_count);

  VirtualHost host;
  fuzz::ScriptKeys(data + 1 + op_count, size - 1 - op_count, host, true);
  SetScreenSize(kScreenWidth, kScreenHeight);
  SetHost(&host);
  CrtInit();
  ScreenInit();
  int driver = kDetect, mode = 0;
  InitGraph(driver, mode, "");
  if (GraphResult() != grOk) Violation("graphics did not start");
  try {
    RunOperations(ops);
  } catch (const Halt&) {
    // The keys ran out (Quit) or Ctrl-Break: the run is over.
  }
  CheckCursor();
  CloseGraph();
  SetHost(nullptr);
  return 0;
}
