#!/bin/bash
# Measures the real program in its own Xvfb: CPU used while it waits for 10 s
# at a question and at the blinking prompt, and the time from start until the
# banner is on the screen. Prints figures; asserts nothing.
#
# usage: tools/measure.sh [BUILD_DIR]
set -euo pipefail
build_dir=${1:-$(dirname "$0")/../build}
kalvendo=$build_dir/kalvendo
work=$(mktemp -d)
trap 'kill $timer $xvfb 2>/dev/null; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
until grep -q '^[0-9]' "$work/display" 2>/dev/null; do sleep 0.05; done
export DISPLAY=":$(head -n 1 "$work/display")"
ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }

start_ns=$(date +%s%N)
/usr/bin/time -v -o "$work/time.txt" "$kalvendo" </dev/null >/dev/null 2>&1 &
timer=$!
until app=$(pgrep -P "$timer"); do sleep 0.01; done
window=$(xdotool search --sync --name '^Kalvendo$' | head -n 1)
# The banner's first letter is light grey at the top left of the picture.
until [[ $(import -window "$window" -crop 16x32+0+0 -depth 8 -format '%[fx:maxima.r>0.5]' info: 2>/dev/null) == 1 ]]; do
  sleep 0.01
done
first_frame_ms=$((($(date +%s%N) - start_ns) / 1000000))
echo "start to first frame: ${first_frame_ms} ms (includes the screenshot polling)"

idle() {
  sleep 1
  local before=$(cpu_ticks)
  sleep 10
  local after=$(cpu_ticks)
  awk -v t=$((after - before)) -v hz="$ticks_per_second" -v what="$1" \
    'BEGIN {printf "CPU while waiting %s for 10 s: %.2f s (%.1f%% of one core)\n", what, t / hz, 100 * t / hz / 10}'
}
idle "at the birth-year question"
xdotool type 1975; xdotool key Return; xdotool type 17/11; xdotool key Return; xdotool type y
idle "at the blinking prompt"
xdotool key Escape
wait "$timer" && echo "exit status 0"
grep -E 'Maximum resident set size' "$work/time.txt"
