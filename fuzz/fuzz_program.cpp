// The whole program under arbitrary keys: every run must end (the scripted
// host quits once its keys are used up; a hang is libFuzzer's -timeout)
// with status 0, or 255 after a Ctrl-Break, the display closed, nothing
// reported on the terminal and the cursor inside the window. Input bytes
// are keys as key_script.hpp reads them.
#include <cstdio>
#include <cstdlib>

#include "app/kalvendo.hpp"
#include "key_script.hpp"
#include "pc/crt.hpp"
#include "pc/graph.hpp"
#include "support/virtual_host.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kalvendo::pc;
  using namespace kalvendo::hosts;
  VirtualHost host;
  const bool scripted_break = kalvendo::fuzz::ScriptKeys(data, size, host, true);
  SetScreenSize(kScreenWidth, kScreenHeight);
  const int status = kalvendo::Run(host);
  const char* broken = nullptr;
  if (status != 0 && !(scripted_break && status == 255))
    broken = "exit status";
  else if (host.DisplayOpen())
    broken = "display left open";
  else if (!host.TerminalOutput().empty())
    broken = "text on the terminal";
  else if (WhereX() < 1 || WhereX() > kConsoleColumns || WhereY() < 1 || WhereY() > kConsoleRows)
    broken = "cursor outside the window";
  if (broken != nullptr) {
    std::fprintf(stderr, "%s: status %d, cursor (%d, %d), terminal \"%s\"\n", broken, status,
                 WhereX(), WhereY(), host.TerminalOutput().c_str());
    std::abort();
  }
  SetHost(nullptr);
  return 0;
}
