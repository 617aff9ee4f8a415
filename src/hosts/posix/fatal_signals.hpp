// The signals that end a process without asking it (SIGQUIT, a crash, an
// alarm or user signal nobody handles): a host that changed something
// outside the process (a terminal's modes) gets to undo it first.
#pragma once

namespace kalvendo::hosts {

// From now on each such signal whose action is the default runs `undo` (which
// must be async-signal-safe), then ends the process as it would have
// without us: same signal, same status, a core dump where there would be one.
void CatchFatalSignals(void (*undo)());
// Gives those signals back their default action.
void ReleaseFatalSignals();

}  // namespace kalvendo::hosts
