// The screen as text, for every back end: the console's rows for the
// clipboard and for screen readers, and a pasted line turned back into the
// keys that typing it gives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pc/frame.hpp"
#include "pc/host.hpp"

namespace kalvendo::hosts {

// The console window's rows as UTF-8 lines joined by "\n": blanks at the end
// of each row trimmed, empty rows at the end dropped, no final "\n".
std::string ConsoleText(const pc::ConsoleGrid& console);

// The first line of pasted UTF-8 text as the keys that typing it gives
// (characters without a code page 866 form dropped), at most max_keys.
std::vector<pc::HostEvent> PastedKeys(std::string_view utf8, size_t max_keys);

}  // namespace kalvendo::hosts
