#!/bin/bash
# Signals and the real program in its own Xvfb: a signal ignored when the
# program started (as under nohup) stays ignored; a signal that arrives while
# the window system is frozen still ends the program within a few seconds.
#
# usage: kalvendo_signals.sh KALVENDO
set -euo pipefail

kalvendo=$1

source "$(dirname "$0")/../xvfb_common.sh"

require_tools Xvfb xdotool timeout

# start_app NAME [ENV-OPTIONS...]: starts the program and waits for its window.
start_app() {
  local name=$1
  shift
  env --default-signal=INT,TERM,HUP "$@" -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    XDG_RUNTIME_DIR="$work/runtime" "$kalvendo" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  set_app_pid "$!"
  bounded 20 xdotool search --sync --name '^Kalvendo$' >/dev/null ||
    fail "$name: no window named Kalvendo ($(no_window_why))"
}

# finish_app WHAT TRIES: waits (0.1 s a try) for the program to end; sets status.
finish_app() {
  wait_for "$1" "$2" process_exited "$app_pid"
  status=0
  wait "$app_pid" || status=$?
  app_pid=
}

start_xvfb

# --- Started with SIGHUP and SIGINT ignored (nohup, a shell's background job):
# they change nothing; SIGTERM still ends the program with its status.
start_app nohup --ignore-signal=HUP,INT
send_signal HUP "$app_pid"
send_signal INT "$app_pid"
sleep 1
process_exited "$app_pid" && fail "an ignored SIGHUP or SIGINT ended the program"
send_signal TERM "$app_pid"
finish_app "the program to end on SIGTERM" 100
[[ $status == 143 ]] || fail "SIGTERM after ignored signals ended the program with status $status"

# --- The X server frozen (a stalled remote link): the program cannot hear
# its window system, and SIGTERM must end it all the same.
start_app frozen
send_signal STOP "$xvfb_pid"
send_signal TERM "$app_pid"
finish_app "the program to end on SIGTERM with the X server frozen" 60
send_signal CONT "$xvfb_pid"
[[ $status == 143 ]] || fail "SIGTERM with the X server frozen ended the program with status $status"

echo "kalvendo_signals: all checks passed"
