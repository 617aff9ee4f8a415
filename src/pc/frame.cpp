// The console grid's rows as text.
#include "pc/frame.hpp"

namespace kalvendo::pc {

std::string ConsoleGrid::RowText(int y) const {
  if (y < 1 || y > WindowRows()) return {};
  // y counts from 1, the corners from 0: with wind_min.y = 5, row 1 is chars[5].
  const auto& row = chars[wind_min.y + y - 1];
  // wind_max.x is itself inside the window, hence the + 1.
  std::string text(row.begin() + wind_min.x, row.begin() + wind_max.x + 1);
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace kalvendo::pc
