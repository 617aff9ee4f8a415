#!/bin/bash
# Measures the program in a terminal (tmux, 80x25, symbols, no window
# system): CPU and bytes written per second while it waits at a question and
# while the end-of-pass prompt blinks. CPU from /proc/PID/stat (user +
# system ticks), bytes from /proc/PID/io (wchar: everything it wrote).
#
# usage: bench/measure_terminal.sh [KALVENDO] [SECONDS]   (default build/kalvendo, 20 s)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
kalvendo=$(realpath "${1:-$top/build/kalvendo}")
seconds=${2:-20}
source "$top/tests/xvfb_common.sh"
sock=$work/sock
export TERM=xterm-256color
# tmux reads and shows UTF-8 only in a UTF-8 locale.
export LC_ALL=C.UTF-8
screen_has() { tmux -S "$sock" capture-pane -p | grep -qF -- "$1"; }

start_tmux "$sock"
# The pane's shell writes its own id and becomes the program, so the id is
# the program's own, whatever else runs on the machine.
tmux -S "$sock" new-session -d -x 80 -y 25 \
  "echo \$\$ >'$work/pid'; exec env -u DISPLAY -u WAYLAND_DISPLAY '$kalvendo'"
wait_for "the program to start" 50 grep -q '^[0-9]' "$work/pid"
pid=$(cat "$work/pid")
set_app_pid "$pid"
wait_for "the first question" 100 screen_has "Введите год своего рождения:"
sleep 1.5  # past the start-up's own work, so the question's idle is measured

ticks_per_second=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
written() { awk '/^wchar:/ {print $2}' "/proc/$pid/io"; }

# measure WHAT: CPU in % of a core and bytes written per second over the run.
measure() {
  local t0 w0 t1 w1
  t0=$(ticks)
  w0=$(written)
  sleep "$seconds"
  t1=$(ticks)
  w1=$(written)
  awk -v what="$1" -v t="$((t1 - t0))" -v w="$((w1 - w0))" -v s="$seconds" -v hz="$ticks_per_second" \
    'BEGIN { printf "%-32s CPU %.2f%% of a core, %.0f bytes/s written\n", what, 100 * t / hz / s, w / s }'
}

measure "waiting at the year question"
tmux -S "$sock" send-keys -l 1975
tmux -S "$sock" send-keys Enter
tmux -S "$sock" send-keys -l 17/11
tmux -S "$sock" send-keys Enter
tmux -S "$sock" send-keys -l н
wait_for "the blinking prompt" 100 screen_has "Press any key to continue or Esc to exit"
measure "at the blinking prompt"
tmux -S "$sock" send-keys Escape
wait_for "the program to end" 100 process_exited "$pid"
app_pid=
