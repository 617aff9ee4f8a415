// Checked console I/O.
#include "pc/runtime.hpp"

#include "pc/crt.hpp"

namespace kalvendo::pc {

// The code is read once into a local, so the value tested is the one reported; zero returns
// quietly, anything else leaves through RunError's Halt exception.
void IoCheck(SourcePlace where) {
  const int error = IoResult();
  if (error != 0) RunError(error, where);
}

void ConWrite(std::string_view cp866, SourcePlace where) {
  Write(cp866);
  // Handing `where` on makes the report name the caller's line; a bare IoCheck() would name this
  // one.
  IoCheck(where);
}

void ConWriteLn(std::string_view cp866, SourcePlace where) {
  WriteLn(cp866);
  IoCheck(where);
}

std::string ConReadLine(SourcePlace where) {
  std::string line = ReadLine();
  IoCheck(where);
  return line;
}

}  // namespace kalvendo::pc
