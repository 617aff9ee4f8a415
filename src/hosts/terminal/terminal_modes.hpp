// The terminal as the process takes it and gives it back: raw mode and the
// screen the program draws on, saved modes put back by one routine that is
// safe from a signal handler and never blocks, and what terminfo says the
// terminal can do. One terminal a process: the state is the process's.
#pragma once

#include <string>

namespace kalvendo::hosts {

struct TerminalAbilities {
  bool addressable = true;       // it can move its cursor: it can show a screen
  bool alternate_screen = true;  // it has a screen to draw on apart from the shell's
};

// What terminfo says of TERM; a terminal terminfo does not know is taken to
// be able (most are xterm-like), TERM=dumb not.
TerminalAbilities AskTerminfo();

// Saves standard input's modes and puts it in raw mode: keys as bytes, one
// at a time, unechoed, no signal keys (Ctrl+C, Ctrl+Z are keys). Then
// writes `enter` (the screen, the cursor hidden) and keeps `leave` to undo it.
bool TakeTerminal(const std::string& enter, const std::string& leave, std::string& why);
// Raw mode again after someone else had the terminal (a stop, a shell's
// stty meanwhile): its modes are saved afresh. False, and nothing done, when
// the process is not in the terminal's foreground (continued in the
// background).
bool RetakeTerminal(const std::string& enter);
// Gives the terminal back: its modes first, then the leave sequence, but
// only as much as the terminal takes without waiting (a terminal that has
// stopped reading must not keep the process from ending). Async-signal-safe;
// once per take. A process in the background leaves the terminal alone.
void GiveBackTerminal();

}  // namespace kalvendo::hosts
