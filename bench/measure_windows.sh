#!/bin/bash
# Figures of the Windows build: the sizes of kalvendo.exe (as built and as
# shipped, stripped), of the installer and of the zip; then, under Wine in a
# private Xvfb and a scratch prefix, the time from start until the first
# frame is on the screen and the CPU used in 10 s at the birth-year question
# and at the blinking prompt. Each figure comes with its anchor from the
# same run, a bare Win32 window built the same way (bench/windows), and the
# ratio of the two. Wine's own server works for both programs; its CPU is
# counted beside each. Prints figures; asserts nothing.
#
# usage: bench/measure_windows.sh [WINDOWS_BUILD_DIR]
set -euo pipefail
build_dir=$(cd "${1:-$(dirname "$0")/../build-windows}" && pwd)
source "$(dirname "$0")/../tests/xvfb_common.sh"
export KALVENDO_WINE_DIR=${KALVENDO_WINE_DIR:-$build_dir}
source "$(dirname "$0")/../tests/windows/wine_common.sh"
require_tools xdotool xwd convert Xvfb x86_64-w64-mingw32-strip
kalvendo=$build_dir/kalvendo.exe
bare=$build_dir/bench/windows/bare_win32_window.exe
runs=${MEASURE_RUNS:-5}
seconds=${MEASURE_SECONDS:-10}
[[ -f $kalvendo && -f $bare ]] || fail "build $build_dir with -DBUILD_TESTING=ON first"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a (anchor 0)"}'; }
size() { stat -c %s "$1"; }
kib() { awk -v b="$1" 'BEGIN {printf "%.0f KiB", b / 1024}'; }

echo "Sizes:"
x86_64-w64-mingw32-strip -o "$work/bare.exe" "$bare"
x86_64-w64-mingw32-strip -o "$work/kalvendo.exe" "$kalvendo"
bare_size=$(size "$work/bare.exe")
shipped=$(size "$work/kalvendo.exe")
echo "  kalvendo.exe as built: $(kib "$(size "$kalvendo")") (with debugging information)"
echo "  kalvendo.exe stripped, as shipped: $(kib "$shipped")"
echo "  anchor, the bare Win32 window stripped: $(kib "$bare_size"); ratio $(ratio "$shipped" "$bare_size")"
for package in "$build_dir"/pkg/*; do
  echo "  $(basename "$package"): $(kib "$(size "$package")"); ratio to the shipped program $(ratio "$(size "$package")" "$shipped")"
done

# CPU time of all of a process's threads in nanoseconds.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%.0f\n", ns}'; }
# The prefix's wine server (started by start_wine, not a child of ours).
server_pid() {
  local proc
  for proc in /proc/[0-9]*; do
    [[ $(readlink "$proc/exe" 2>/dev/null) == */wineserver* ]] || continue
    tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
      { basename "$proc"; return 0; }
  done
  return 1
}
# idle PID WHAT: CPU used by the program and by the wine server over
# $seconds; prints it, leaves the program's in $ticks (ns).
idle() {
  local server before server_before
  server=$(server_pid) || fail "no wine server for the prefix"
  sleep 1
  before=$(cpu_ns "$1") server_before=$(cpu_ns "$server")
  sleep "$seconds"
  ticks=$(($(cpu_ns "$1") - before))
  local server_ticks=$(($(cpu_ns "$server") - server_before))
  awk -v t=$ticks -v w=$server_ticks -v what="$2" -v s="$seconds" \
    'BEGIN {printf "    CPU %s for %d s: %.1f ms (%.3f%% of one core), the wine server %.1f ms\n", what, s, t / 1e6, 100 * t / 1e9 / s, w / 1e6}'
}
# first_frame WINDOW: waits (60 s at most) until the top left of the window
# is light grey.
first_frame() {
  local deadline=$((SECONDS + 60))
  until bounded 20 xwd -silent -id "$1" >"$work/frame.xwd" 2>/dev/null &&
    [[ $(bounded 20 convert "xwd:$work/frame.xwd" -crop 16x32+0+0 -depth 8 \
      -format '%[fx:maxima.r>0.5]' info: 2>/dev/null) == 1 ]]; do
    ((SECONDS < deadline)) || fail "no first frame in window $1 within 60 s"
    sleep 0.01
  done
}
window_of() {
  timeout 60 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1 | grep . ||
    fail "no window named $1 within 60 s"
}
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# start PROGRAM TITLE: starts it under Wine and waits for its first frame;
# leaves the time in $start_ms and the window in $window.
start() {
  local start_ns=$(date +%s%N)
  start_helper program wine "$1"
  set_app_pid "$helper_pid"
  window=$(window_of "$2")
  first_frame "$window"
  start_ms=$((($(date +%s%N) - start_ns) / 1000000))
}
# close: ends the program (its Wine process) and waits for the end.
close() {
  stop_helper "$app_pid"
  app_pid=
}

start_xvfb 1280x1024x24
start_wine
echo "Start to first frame under Wine ($runs runs each, alternating; median; includes the screenshot polling):"
kalvendo_times=() bare_times=()
for ((run = 0; run < runs; run++)); do
  start "$kalvendo" Kalvendo; kalvendo_times+=("$start_ms"); close
  start "$bare" bare; bare_times+=("$start_ms"); close
done
kalvendo_ms=$(printf '%s\n' "${kalvendo_times[@]}" | median)
bare_ms=$(printf '%s\n' "${bare_times[@]}" | median)
echo "  kalvendo.exe: $kalvendo_ms ms (${kalvendo_times[*]})"
echo "  anchor, the bare Win32 window: $bare_ms ms (${bare_times[*]})"
echo "  ratio: $(ratio "$kalvendo_ms" "$bare_ms")"

echo "CPU while waiting under Wine:"
start "$kalvendo" Kalvendo
echo "  kalvendo.exe:"
idle "$app_pid" "at the birth-year question"
# Typed through the X server's keyboard into the focused window, as Wine
# reads a person's keys.
xdotool windowfocus --sync "$window"
xdotool type 1975; xdotool key Return; xdotool type 17/11; xdotool key Return; xdotool type y
[[ -n ${MEASURE_SHOT:-} ]] && sleep 2 && capture_window "$window" "$MEASURE_SHOT"
idle "$app_pid" "at the blinking prompt"
prompt_ticks=$ticks
close
start "$bare" bare
echo "  anchor, the bare Win32 window:"
idle "$app_pid" "with its strip blinking"
close
echo "  ratio at the blinking prompt: $(ratio "$prompt_ticks" "$ticks")"
# The same as one line for bench/measure_blink.py: % of one core.
awk -v k="$prompt_ticks" -v a="$ticks" -v s="$seconds" \
  'BEGIN {printf "windows-640x480 kalvendo=%.3f%% anchor=%.3f%%\n", 100 * k / 1e9 / s, 100 * a / 1e9 / s}'
