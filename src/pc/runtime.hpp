// Console reads and writes each followed by a check of the console's I/O
// error state, as every console call of the program is.
#pragma once

#include <string>
#include <string_view>

#include "pc/halt.hpp"

namespace kalvendo::pc {

// Stops with the run-time error report if the last console read or write failed.
void IoCheck(SourcePlace where = SourcePlace::Here());

// Console writes and reads with their check.
void ConWrite(std::string_view cp866, SourcePlace where = SourcePlace::Here());
void ConWriteLn(std::string_view cp866 = {}, SourcePlace where = SourcePlace::Here());
std::string ConReadLine(SourcePlace where = SourcePlace::Here());

}  // namespace kalvendo::pc
