// The console's rows as UTF-8 text, and a paste as typed keys.
#include "hosts/common/console_text.hpp"

#include "hosts/common/keymap.hpp"
#include "text/cp866.hpp"

namespace kalvendo::hosts {

std::string ConsoleText(const pc::ConsoleGrid& console) {
  std::string text, blank_rows;
  for (int y = 1; y <= console.WindowRows(); ++y) {
    const std::string row = Cp866ToUtf8(console.RowText(y));
    if (row.empty()) {
      // Blank rows are held back here and reach the text when a later row has something on it, so
      // those at the end are dropped.
      blank_rows += '\n';
      continue;
    }
    if (!text.empty()) text += '\n';
    text += blank_rows + row;
    blank_rows.clear();
  }
  return text;
}

std::vector<pc::HostEvent> PastedKeys(std::string_view utf8, size_t max_keys) {
  std::vector<pc::HostEvent> keys;
  // Without a line break find_first_of gives npos, and substr then takes the whole text.
  TextKeys(utf8.substr(0, utf8.find_first_of("\r\n")), keys);
  if (keys.size() > max_keys) keys.resize(max_keys);
  return keys;
}

}  // namespace kalvendo::hosts
