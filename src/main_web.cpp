// The page's entry: runs the program once on the page's host and gives its
// exit status; the page calls it again to start again. The page passes the
// language's code ("en" or "ru"); anything else, or none, is Russian, the
// program's own screen.
#include <emscripten.h>

#include <optional>

#include "app/kalvendo.hpp"
#include "app/texts.hpp"
#include "hosts/web/web_host.hpp"

extern "C" EMSCRIPTEN_KEEPALIVE int kalvendo_run(const char* language_code) {
  static kalvendo::hosts::WebHost host;
  // Read before the program's first wait, while the page's string is alive.
  const std::optional<kalvendo::Language> language =
      language_code != nullptr ? kalvendo::ParseLanguage(language_code) : std::nullopt;
  return kalvendo::Run(host, language.value_or(kalvendo::Language::kRussian));
}
