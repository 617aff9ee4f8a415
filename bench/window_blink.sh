#!/bin/bash
# The window's cost while the end-of-pass prompt blinks, beside its anchor:
# the real program at the prompt and the bare SDL window
# (bench/bare_sdl_window, repainting a prompt-sized strip five times a
# second) run at the same time, each in an X server of its own of the same
# size, and the CPU time of all each one's threads (schedstat, in
# nanoseconds) is taken over the same seconds. First both in a 640x480
# window, then both full screen on a 1920x1080 screen (the program by F11,
# its picture 1440x1080). Prints, for each, the two figures and the ratio,
# per interval and over the whole run (with the median of the intervals'
# ratios), and last, per size, one line for a harness that collects every
# host's figures (`window-640x480 kalvendo=X anchor=Y ratio=Z`, the two in %
# of a core over the whole run) and one table row (`| window, ... |
# Kalvendo | anchor | ratio |`). Asserts nothing.
#
# usage: bench/window_blink.sh [BUILD_DIR [SECONDS [INTERVALS]]]
#   SECONDS per interval (default 10), INTERVALS (default 3).
set -euo pipefail
build_dir=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
seconds=${2:-10}
intervals=${3:-3}
kalvendo=$build_dir/kalvendo
bare=$build_dir/bench/bare_sdl_window
source "$(dirname "$0")/../tests/xvfb_common.sh"
require_tools Xvfb xdotool xwininfo xwd convert
[[ -x $kalvendo && -x $bare ]] || fail "build $kalvendo and $bare first"

# cpu_ns PID: CPU time of all the process's threads in nanoseconds (finer
# than /proc's clock ticks, which a blink barely moves).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%.0f\n", ns}'; }
percent() { awk -v ns="$1" -v s="$2" 'BEGIN {printf "%.3f", 100 * ns / 1e9 / s}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}'; }

# window_of NAME: the id of the window with that title (30 s at most).
window_of() {
  bounded 30 xdotool search --sync --name "^$1\$" | head -n 1 | grep . ||
    fail "no window named $1 on $DISPLAY within 30 s"
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
size_of() { xwininfo -id "$1" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
# lit WINDOW CROP: some pixel in that part of the window is not black.
lit() {
  capture_window "$1" "$work/shot.png" 2>/dev/null &&
    [[ $(bounded 30 convert "$work/shot.png" -crop "$2" +repage -format '%[fx:maxima>0]' info:) == 1 ]]
}

# median NUMBER...: the middle one (the mean of the middle two).
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# measure KEY SIZE_NAME BARE_ARG: one round at one size.
measure() {
  local key=$1 name=$2 bare_arg=$3
  echo "$name:"
  # The program's X server; its window opens at 1x (640x480 is the largest
  # whole factor within 85% of 1920x1080).
  start_xvfb 1920x1080x24
  local program_display=$DISPLAY program_xvfb=$xvfb_pid
  env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME="$work" XDG_RUNTIME_DIR="$work/runtime" \
    setpriv --pdeathsig KILL "$kalvendo" </dev/null >"$work/kalvendo.log" 2>&1 &
  set_app_pid $!
  local program=$app_pid window
  window=$(window_of Kalvendo)
  wait_for "the window to be shown" 100 viewable "$window"
  xdotool windowfocus --sync "$window"
  if [[ $bare_arg != 640x480 ]]; then
    xdotool key F11
    wait_for "the window to fill the screen" 100 test "$(size_of "$window")" == 1920x1080
  fi
  xdotool type 1975
  xdotool key Return
  xdotool type 17/11
  xdotool key Return
  xdotool type y
  # The prompt's row at the bottom left of the picture (rows 460..467 of 480).
  local size=$(size_of "$window") w h
  w=${size%x*} h=${size#*x}
  local picture_w=$((h * 4 / 3))
  ((picture_w > w)) && picture_w=$w
  local crop="$((picture_w / 4))x$((h * 6 / 480))+$(((w - picture_w) / 2))+$((h * 461 / 480))"
  wait_for "the blinking prompt" 100 lit "$window" "$crop"
  echo "  Kalvendo's window $size, its prompt blinking"

  # The anchor's X server, the same size.
  start_xvfb 1920x1080x24
  local bare_display=$DISPLAY
  env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work/runtime" \
    setpriv --pdeathsig KILL "$bare" $bare_arg </dev/null >"$work/bare.log" 2>&1 &
  local anchor=$!
  remember "$anchor"
  helper_pids+=("$anchor")
  local bare_window
  bare_window=$(window_of bare)
  echo "  the bare window $(size_of "$bare_window")"
  # Both past their start.
  sleep 2

  local i program_total=0 anchor_total=0 ratios=()
  for ((i = 1; i <= intervals; i++)); do
    local p0 a0 p1 a1
    p0=$(cpu_ns "$program") a0=$(cpu_ns "$anchor")
    sleep "$seconds"
    p1=$(cpu_ns "$program") a1=$(cpu_ns "$anchor")
    process_exited "$program" && fail "Kalvendo ended during the measurement"
    process_exited "$anchor" && fail "the bare window ended during the measurement"
    local p=$((p1 - p0)) a=$((a1 - a0))
    program_total=$((program_total + p)) anchor_total=$((anchor_total + a))
    ratios+=("$(ratio "$p" "$a")")
    echo "  ${seconds} s: Kalvendo $(percent "$p" "$seconds") %, anchor $(percent "$a" "$seconds") % of a core, ratio $(ratio "$p" "$a")"
  done
  local total_s=$((seconds * intervals))
  local ours theirs whole
  ours=$(percent "$program_total" "$total_s") theirs=$(percent "$anchor_total" "$total_s")
  whole=$(ratio "$program_total" "$anchor_total")
  echo "  over $total_s s: Kalvendo $(awk -v n="$program_total" 'BEGIN {printf "%.1f", n / 1e6}') ms, anchor $(awk -v n="$anchor_total" 'BEGIN {printf "%.1f", n / 1e6}') ms, ratio $whole (median of the intervals $(median "${ratios[@]}"))"
  lines+=("$key kalvendo=$ours anchor=$theirs ratio=$whole")
  rows+=("| window, $name | $ours % | $theirs % | $whole |")
  stop_helper "$anchor"
  stop_helper "$program"
  app_pid=
  stop_helper "$xvfb_pid"
  stop_helper "$program_xvfb"
  xvfb_pid=
}

rows=() lines=()
measure window-640x480 "640x480" 640x480
measure window-1920x1080 "full screen 1920x1080" 1920x1080
echo
printf '%s\n' "${lines[@]}"
echo
echo "| host | Kalvendo | bare anchor | ratio |"
echo "|---|---|---|---|"
printf '%s\n' "${rows[@]}"
