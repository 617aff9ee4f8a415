#!/bin/bash
# Job control as an interactive shell does it, in tmux: the program started
# by a wrapper script stops with the script on Ctrl+Z (the shell sees the
# job stop and gets its prompt back) and comes back whole with fg; `kill %1`
# ends it stopped, and ends it after `bg` (in the background, without the
# terminal); the shell's terminal is left as it was each time.
#
# usage: job_control.sh KALVENDO
set -euo pipefail

kalvendo=$1
source "$(dirname "$0")/../xvfb_common.sh"
require_tools tmux stty
export TERM=xterm-256color LC_ALL=C.UTF-8

socket=$work/jobs.sock
start_tmux "$socket"
tmx() { tmux -S "$socket" "$@"; }
screen_has() { tmx capture-pane -p -t jobs | grep -qF -- "$1"; }
screen_matches() { tmx capture-pane -p -t jobs | grep -qE -- "$1"; }
wait_screen() { wait_for "\"$1\" on the screen" 100 screen_has "$1"; }
type_line() {
  tmx send-keys -t jobs -l -- "$1"
  tmx send-keys -t jobs Enter
}

printf '#!/bin/bash\n# a wrapper as distributions write them\n"%s" "$@"\n' "$kalvendo" >"$work/wrapper"
chmod +x "$work/wrapper"
tmx new-session -d -x 80 -y 25 -s jobs \
  "env -u DISPLAY -u WAYLAND_DISPLAY PS1='$ ' bash --norc --noprofile -i"
wait_screen '$'
type_line "stty -g >'$work/modes.before'"

# The program is the shell's child or the wrapper's.
program_started() {
  local pid
  pid=$(tmx display -p -t jobs '#{pane_pid}')
  while [[ -n $pid && $(cat "/proc/$pid/comm" 2>/dev/null) != "$(basename "$kalvendo" | cut -c1-15)" ]]; do
    pid=$(awk -v parent="$pid" '$4 == parent { print $1; exit }' /proc/[0-9]*/stat 2>/dev/null)
  done
  [[ -n $pid ]] || return 1
  set_app_pid "$pid"
}
state_is() { grep -q "^State:[[:space:]]*$2" "/proc/$1/status" 2>/dev/null; }
shell_has_terminal() {
  [[ $(tmx display -p -t jobs '#{alternate_on}') == 0 && $(tmx display -p -t jobs '#{cursor_flag}') == 1 ]]
}
# clear_marks: the shell's screen cleared, so a later "Stopped" is a new one.
clear_marks() {
  type_line "clear"
  wait_for "a clear screen" 50 eval '! screen_matches "Stopped|Terminated|Exit|&"'

}
# start COMMAND: the program running at its first question.
start() {
  clear_marks
  type_line "$1"
  wait_for "the program to start ($1)" 50 program_started
  wait_screen "Введите год своего рождения:"
}
# stops_shown: how many times the shell has said a job stopped.
stops_shown() { tmx capture-pane -p -t jobs | grep -c "Stopped" || true; }
# ended_cleanly WHAT [JOB]: the program (and JOB, the process the shell
# started, if that is another) has ended, the shell has its terminal and
# its modes as before.
ended_cleanly() {
  wait_for "the program to end ($1)" 50 process_exited "$app_pid"
  [[ -z ${2-} ]] || wait_for "the job to end ($1)" 50 process_exited "$2"
  # (By the signal, or by the program's exit status for it; the shell tells
  # at its next prompt.) A command of the shell's own, not an empty line:
  # bash (5.2) counts but does not reap a child that ends while it prints
  # its job notices (after `kill %1` it tells the job "Stopped" once more),
  # and would see the end only at its next child.
  type_line "/bin/true"
  wait_for "the shell to report the end ($1)" 50 screen_matches "Terminated|Exit 143"
  shell_has_terminal || fail "$1: the shell's screen is not back"
  type_line "stty -g >'$work/modes.after'; jobs >'$work/jobs.after'"
  wait_for "the modes and jobs ($1)" 50 test -e "$work/jobs.after"
  cmp -s "$work/modes.before" "$work/modes.after" || fail "$1: the terminal's modes are not as before"
  [[ ! -s $work/jobs.after ]] || fail "$1: jobs left: $(cat "$work/jobs.after")"
  rm -f "$work/modes.after" "$work/jobs.after"
}

# --- Ctrl+Z under a wrapper: the wrapper stops too, so the shell sees the
# job stop; fg brings the screen back with what was typed.
start "'$work/wrapper'"
wrapper_pid=$(awk '/^PPid:/ { print $2 }' "/proc/$app_pid/status")
remember "$wrapper_pid"
tmx send-keys -t jobs -l "19"
wait_screen "Введите год своего рождения: 19"
tmx send-keys -t jobs C-z
wait_for "the shell to see the job stop" 50 screen_has "Stopped"
state_is "$wrapper_pid" T || fail "wrapper: the script did not stop"
wait_for "the program to stop" 50 state_is "$app_pid" T
shell_has_terminal || fail "wrapper: the shell's screen is not back"
type_line "fg"
wait_for "the screen to come back" 50 screen_has "Введите год своего рождения: 19"
[[ $(stty -a <"/proc/$app_pid/fd/0") == *-echo* ]] || fail "wrapper: raw mode not taken again"
# --- kill %1 on the stopped job (the wrapper's). The first stop's line is
# still on the shell's screen: a second one tells this stop.
stops=$(stops_shown)
tmx send-keys -t jobs C-z
wait_for "the shell to see the job stop again" 50 eval '(($(stops_shown) > stops))'
state_is "$wrapper_pid" T || fail "wrapper: the script did not stop again"
type_line "kill %1"
ended_cleanly "kill %1 of a stopped wrapper" "$wrapper_pid"

# --- kill %1 on the program itself, stopped.
start "'$kalvendo'"
tmx send-keys -t jobs C-z
wait_for "the job to stop" 50 screen_has "Stopped"
type_line "kill %1"
ended_cleanly "kill %1 of a stopped program"

# --- bg: it runs on in the background without taking the terminal (no
# stop for its output); kill %1 ends it there.
start "'$kalvendo'"
tmx send-keys -t jobs C-z
wait_for "the job to stop" 50 screen_has "Stopped"
clear_marks
type_line "bg"
wait_screen "&"
type_line "echo still-here"
wait_screen "still-here"
state_is "$app_pid" T && fail "bg: the program stopped again in the background"
shell_has_terminal || fail "bg: the program took the shell's screen"
type_line "kill %1"
ended_cleanly "kill %1 in the background"

echo "PASS: Ctrl+Z under a wrapper stops the job, fg brings it back; kill %1 ends it stopped or in the background"
