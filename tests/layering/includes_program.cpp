// A source that uses the program and a back end's helper at once: only an
// entry may.
#include "app/kalvendo.hpp"
#include "hosts/common/scaler.hpp"

int LayeringProbe() { return kalvendo::kPromptY; }
