// Console string helpers.
#include "text/strings.hpp"

#include <algorithm>

namespace kalvendo {

std::string NumberText(int32_t n) { return std::to_string(n); }

std::string RepeatChar(char ch, int n) { return std::string(std::clamp(n, 0, 255), ch); }

}  // namespace kalvendo
