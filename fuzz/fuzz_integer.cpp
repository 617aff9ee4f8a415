// ParseInteger on arbitrary text, held to the reference rules: the two must
// agree on whether the text is a number and on its value, and a failure must
// point at a character of the text or just past its end.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/dialogue.hpp"
#include "reference_integer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kalvendo::ParsedInteger parsed = kalvendo::ParseInteger(text);
  const std::optional<int32_t> expected = kalvendo::fuzz::ReferenceInteger(text);
  const bool parsed_ok = parsed.error_position == 0;
  if (parsed_ok != expected.has_value() || (parsed_ok && parsed.value != *expected)) {
    std::fprintf(stderr, "ParseInteger(\"%.*s\") gave %s %d, the rules say %s %d\n",
                 static_cast<int>(size), text.data(), parsed_ok ? "value" : "error at",
                 parsed_ok ? parsed.value : parsed.error_position, expected ? "value" : "no number",
                 expected.value_or(0));
    std::abort();
  }
  if (parsed.error_position < 0 || parsed.error_position > static_cast<int>(size) + 1) {
    std::fprintf(stderr, "ParseInteger error position %d outside the text of %zu\n",
                 parsed.error_position, size);
    std::abort();
  }
  return 0;
}
