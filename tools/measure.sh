#!/bin/bash
# Measures the real program in its own Xvfb: CPU used while it waits for 10 s
# at a question and at the blinking prompt, the time from start until the
# banner is on the screen, and memory; first in its window on a 1280x1024
# screen, then full screen (F11) on a 1366x768 laptop screen and on a
# 3840x2160 one, where every frame is scaled. Prints figures; asserts nothing.
#
# usage: tools/measure.sh [BUILD_DIR]
set -euo pipefail
build_dir=${1:-$(dirname "$0")/../build}
kalvendo=$build_dir/kalvendo
source "$(dirname "$0")/../tests/xvfb_common.sh"
ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }

idle() {
  sleep 1
  local before=$(cpu_ticks)
  sleep 10
  local after=$(cpu_ticks)
  awk -v t=$((after - before)) -v hz="$ticks_per_second" -v what="$1" \
    'BEGIN {printf "  CPU while waiting %s for 10 s: %.2f s (%.1f%% of one core)\n", what, t / hz, 100 * t / hz / 10}'
}

# measure SCREEN [fullscreen]
measure() {
  local screen=$1 mode=${2:-window}
  echo "$screen, $mode:"
  start_xvfb "${screen}x24"

  local start_ns=$(date +%s%N)
  HOME=$work /usr/bin/time -v -o "$work/time.txt" "$kalvendo" </dev/null >/dev/null 2>&1 &
  app_pid=$!
  until app=$(pgrep -P "$app_pid"); do sleep 0.01; done
  local window=$(xdotool search --sync --name '^Kalvendo$' | head -n 1)
  # The banner's first letter is light grey at the top left of the picture.
  until [[ $(import -window "$window" -crop 16x32+0+0 -depth 8 -format '%[fx:maxima.r>0.5]' info: 2>/dev/null) == 1 ]]; do
    sleep 0.01
  done
  echo "  start to first frame: $((($(date +%s%N) - start_ns) / 1000000)) ms (includes the screenshot polling)"
  if [[ $mode == fullscreen ]]; then
    xdotool key F11
    sleep 1
    echo "  window: $(xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')"
  fi
  idle "at the birth-year question"
  xdotool type 1975; xdotool key Return; xdotool type 17/11; xdotool key Return; xdotool type y
  idle "at the blinking prompt"
  xdotool key Escape
  wait "$app_pid" && echo "  exit status 0"
  app_pid=
  grep -E 'Maximum resident set size' "$work/time.txt" | sed 's/^\t*/  /'
  stop_x
}

measure 1280x1024
measure 1366x768 fullscreen
measure 3840x2160 fullscreen
