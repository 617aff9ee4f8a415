#!/bin/bash
# Measures the real program in its own Xvfb: CPU used while it waits for 10 s
# at a question and at the blinking prompt, the time from start until the
# banner is on the screen, and memory; first in its window on a 1280x1024
# screen, then full screen (F11) on a 1366x768 laptop screen and on a
# 3840x2160 one, where every frame is scaled. Each figure comes with its
# anchor, measured in the same X server: a bare SDL window that does the
# least a program can do to show the same (bench/bare_sdl_window), and the
# ratio of the two. Peak memory is the program's own high-water mark
# (VmHWM). Prints figures; asserts nothing.
#
# usage: bench/measure_window.sh [BUILD_DIR]
set -euo pipefail
build_dir=${1:-$(dirname "$0")/../build}
kalvendo=$build_dir/kalvendo
source "$(dirname "$0")/../tests/xvfb_common.sh"
# CPU time of all the process's threads in nanoseconds (finer than /proc's
# clock ticks, which a blinking prompt barely moves in 10 s).
cpu_ns() { cat /proc/"$app"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%.0f\n", ns}'; }

bare=$build_dir/bench/bare_sdl_window
seconds=${MEASURE_SECONDS:-10}

# idle WHAT: CPU time used over $seconds; prints it and leaves it in $ticks (ns).
idle() {
  sleep 1
  local before=$(cpu_ns)
  sleep "$seconds"
  local after=$(cpu_ns)
  ticks=$((after - before))
  awk -v t=$ticks -v what="$1" -v s="$seconds" \
    'BEGIN {printf "  CPU while waiting %s for %d s: %.1f ms (%.3f%% of one core)\n", what, s, t / 1e6, 100 * t / 1e9 / s}'
}

# first_frame WINDOW: waits (30 s at most) until the top left of the window
# is light grey.
first_frame() {
  local deadline=$((SECONDS + 30))
  until [[ $(import -window "$1" -crop 16x32+0+0 -depth 8 -format '%[fx:maxima.r>0.5]' info: 2>/dev/null) == 1 ]]; do
    ((SECONDS < deadline)) || fail "no first frame in window $1 within 30 s"
    sleep 0.01
  done
}
# window_of NAME: the id of the window with that title, waited for 30 s at most.
window_of() {
  timeout 30 xdotool search --sync --name "^$1\$" | head -n 1 | grep . ||
    fail "no window named $1 within 30 s"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a (anchor 0)"}'; }

# anchor MODE: the bare SDL window in the same X server, blinking its strip;
# sets anchor_ms and anchor_ticks.
anchor() {
  local start_ns=$(date +%s%N)
  "$bare" $([[ $1 == fullscreen ]] && echo full) </dev/null >"$work/bare.log" 2>&1 &
  set_app_pid $!
  app=$app_pid
  local window
  window=$(window_of bare)
  first_frame "$window"
  anchor_ms=$((($(date +%s%N) - start_ns) / 1000000))
  echo "  anchor, a bare SDL window: start to first frame $anchor_ms ms"
  idle "(the bare window, its strip blinking)"
  anchor_ticks=$ticks
  stop_helper "$app"
  app_pid=
}

# measure SCREEN [fullscreen]
measure() {
  local screen=$1 mode=${2:-window}
  echo "$screen, $mode:"
  start_xvfb "${screen}x24"

  local start_ns=$(date +%s%N)
  HOME=$work "$kalvendo" </dev/null >"$work/kalvendo.log" 2>&1 &
  set_app_pid $!
  app=$app_pid
  local window
  window=$(window_of Kalvendo)
  # The banner's first letter is light grey at the top left of the picture.
  first_frame "$window"
  local start_ms=$((($(date +%s%N) - start_ns) / 1000000))
  echo "  start to first frame: $start_ms ms (includes the screenshot polling)"
  if [[ $mode == fullscreen ]]; then
    xdotool key F11
    sleep 1
    echo "  window: $(xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')"
  fi
  idle "at the birth-year question"
  xdotool type 1975; xdotool key Return; xdotool type 17/11; xdotool key Return; xdotool type y
  idle "at the blinking prompt"
  local prompt_ticks=$ticks
  echo "  peak resident memory: $(awk '/^VmHWM:/ {print $2, $3}' "/proc/$app/status")"
  xdotool key Escape
  wait_exit "$app_pid"
  echo "  exit status $status"
  app_pid=
  anchor "$mode"
  echo "  ratio to the anchor: start $(ratio "$start_ms" "$anchor_ms"), blinking prompt $(ratio "$prompt_ticks" "$anchor_ticks")"
  stop_x
}

measure 1280x1024
measure 1366x768 fullscreen
measure 3840x2160 fullscreen
