#!/bin/bash
# Measures the program in a terminal (tmux, 80x25, symbols, no window
# system): CPU and bytes written per second while it waits at a question and
# while the end-of-pass prompt blinks. CPU from /proc/PID/stat (user +
# system ticks), bytes from /proc/PID/io (wchar: everything it wrote).
#
# usage: tools/measure_terminal.sh [KALVENDO] [SECONDS]   (default build/kalvendo, 20 s)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
kalvendo=$(realpath "${1:-$top/build/kalvendo}")
seconds=${2:-20}
source "$top/tests/xvfb_common.sh"
sock=$work/sock
export TERM=xterm-256color

start_tmux "$sock"
tmux -S "$sock" new-session -d -x 80 -y 25 \
  "env -u DISPLAY -u WAYLAND_DISPLAY '$kalvendo'; sleep 60"
pid=
for _ in $(seq 50); do
  pid=$(pgrep -f -n -x "$kalvendo" || true)
  [[ -n $pid ]] && break
  sleep 0.1
done
[[ -n $pid ]] || { echo "the program did not start" >&2; exit 1; }
sleep 1.5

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
sleep 1
measure "at the blinking prompt"
