// Writes kalvendo-contract.js, the ES module the page's script imports, from
// page_contract.hpp and the page's rows of the table of host keys: built for
// the build machine and run at build time, so the page and web_host.cpp
// cannot disagree on a bit, a size or a key.
//   page_contract_gen OUTPUT.js
#include <cstdio>
#include <string>

#include "hosts/common/host_actions.hpp"
#include "hosts/common/keymap.hpp"
#include "hosts/web/page_contract.hpp"

namespace {

using kalvendo::hosts::HostAction;

const char* ActionName(HostAction action) {
  switch (action) {
    case HostAction::kFullScreen:
      return "fullScreen";
    case HostAction::kCopy:
      return "copy";
    case HostAction::kPaste:
      return "paste";
    case HostAction::kLeave:
      return "leave";
    default:
      return nullptr;  // no other action has a meaning on the page
  }
}

// A modifier a row wants held (true), not held (false) or either way (null).
const char* Wanted(kalvendo::hosts::Held held) {
  switch (held) {
    case kalvendo::hosts::Held::kYes:
      return "true";
    case kalvendo::hosts::Held::kNo:
      return "false";
    default:
      return "null";
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kalvendo::hosts;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.js\n", argv[0]);
    return 2;
  }
  std::string out =
      "// Written at build time by page_contract_gen from page_contract.hpp and the\n"
      "// table of host keys (host_actions.hpp); do not edit.\n\n";
  out += "// A key record's mods.\n";
  out += "export const SHIFT = " + std::to_string(kPageShift) + ";\n";
  out += "export const CTRL = " + std::to_string(kPageCtrl) + ";\n";
  out += "export const ALT = " + std::to_string(kPageAlt) + ";\n";
  out += "export const NUM_LOCK = " + std::to_string(kPageNumLock) + ";\n";
  out += "// A paste's record has this code and the pasted text as its key.\n";
  out += std::string("export const PASTE_CODE = '") + kPagePasteCode + "';\n";
  out += "// A date as one number.\n";
  out += "export function packDate(year, month, day) {\n";
  out += "  return year * " + std::to_string(kPageYearFactor) + " + month * " +
         std::to_string(kPageMonthFactor) + " + day;\n}\n";
  out +=
      "// The page's own keys: the first row that a KeyboardEvent.code and its\n"
      "// modifiers fit (true held, false not held, null either way) gives the\n"
      "// action the key does instead of reaching the program.\n";
  out += "export const HOST_KEYS = Object.freeze([\n";
  const uint8_t page = static_cast<uint8_t>(HostKind::kPage);
  for (const HostKeyBinding& row : HostKeyBindings()) {
    if ((row.hosts & page) == 0) continue;
    const char* action = ActionName(row.action);
    const std::string code = CodeNameOf(row.chord.key);
    if (action == nullptr || code.empty()) {
      std::fprintf(stderr, "page_contract_gen: a page key with no code name or no page action\n");
      return 1;
    }
    out += "  {code: '" + code + "', shift: " + Wanted(row.chord.shift) +
           ", ctrl: " + Wanted(row.chord.ctrl) + ", alt: " + Wanted(row.chord.alt) + ", action: '" +
           action + "'},\n";
  }
  out += "]);\n";
  std::FILE* file = std::fopen(argv[1], "w");
  if (file == nullptr || std::fputs(out.c_str(), file) < 0 || std::fclose(file) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
