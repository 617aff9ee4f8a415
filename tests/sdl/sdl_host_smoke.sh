#!/bin/bash
# The SDL back end in a real X server: starts its own Xvfb, checks the
# window's pixels at three window sizes (1x, 2x and between), types keys
# with xdotool and compares
# the codes the program received, closes the window as a window manager
# would, stops a second run with SIGTERM, and checks that without any
# display the back end refuses to open.
#
# usage: sdl_host_smoke.sh SMOKE_PROGRAM CLOSE_WINDOW_HELPER
set -euo pipefail

smoke=$1
close_window=$2

source "$(dirname "$0")/../xvfb_common.sh"

require_tools Xvfb xdotool setxkbmap xwininfo xwd convert timeout

# run_smoke [ENV-OPTIONS] &: becomes the program (so $! is its pid), free of
# the caller's display settings.
run_smoke() {
  exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" XDG_RUNTIME_DIR="$work/runtime" "$smoke"
}

# start_smoke NAME: starts the program, waits until it shows its picture.
start_smoke() {
  run_smoke >"$work/$1.out" 2>"$work/$1.err" &
  set_app_pid "$!"
  wait_for "the program to say ready" 200 grep -qx ready "$work/$1.out"
}

# finish_smoke: waits for the program to end and sets status.
finish_smoke() {
  wait_exit "$app_pid"
  app_pid=
}

# --- No display: OpenDisplay refuses with a reason rather than drawing off screen.
run_smoke -u DISPLAY >"$work/nodisplay.out" 2>"$work/nodisplay.err" &
set_app_pid "$!"
finish_smoke
[[ $status == 0 ]] || fail "without a display the program exited with $status"
[[ $(cat "$work/nodisplay.out") =~ ^no\ display:\ .+$ ]] ||
  fail "without a display it printed: $(cat "$work/nodisplay.out")"

# --- A real X server on a free display number.
start_xvfb
setxkbmap -layout us

start_smoke keys
# xdotool under timeout stays in the terminal's foreground process group:
# in a background one, a message of its to a terminal with tostop stops it.
window=$(bounded 20 xdotool search --sync --name '^Kalvendo$' | head -n 1) ||
  fail "no window named Kalvendo"

window_size() {
  xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}'
}
window_size_is() { [[ $(window_size) == "$1" ]]; }
# 2x would take 94% of the 1024 rows: too much, so 1x.
read -r width height < <(window_size)
[[ "$width x $height" == "640 x 480" ]] ||
  fail "the window opened at $width x $height, not 640 x 480 on a 1280 x 1024 screen"

# --- Pixels. The program shows 16 bars 40 pixels wide in palette order and a
# white 20 x 10 marker in the top left corner. Points one pixel inside an
# edge have the same colour all around, so at any scale the window pixel at
# their centre must be exactly their colour (sharp: no blur over whole
# pixels); the points on an edge itself are exact only at a whole factor.
palette=(000000 0000AA 00AA00 00AAAA AA0000 AA00AA AA5500 AAAAAA
  555555 5555FF 55FF55 55FFFF FF5555 FF55FF FFFF55 FFFFFF)
points=("0 0 15" "18 8 15" "21 5 0" "5 11 0" "38 300 0" "41 300 1" "598 300 14"
  "601 300 15" "639 479 15" "0 479 0")
for colour in {0..15}; do points+=("$((colour * 40 + 20)) 240 $colour"); done
edge_points=("19 9 15" "20 5 0" "5 10 0" "39 300 0" "40 300 1" "599 300 14" "600 300 15")

# probe X Y RRGGBB: one more window pixel for shows_picture to read.
probe() {
  format+="%[hex:p{$1,$2}] "
  expected+="$3 "
}

# shows_picture: the window holds the picture in the largest 4:3 rectangle
# that fits, centred, with black around it.
shows_picture() {
  local w h pw ph left top x y colour all=("${points[@]}")
  format=''
  expected=''
  read -r w h < <(window_size)
  if ((w * 3 <= h * 4)); then pw=$w ph=$((w * 3 / 4)); else ph=$h pw=$((h * 4 / 3)); fi
  left=$(((w - pw) / 2))
  top=$(((h - ph) / 2))
  ((pw % 640 == 0)) && all+=("${edge_points[@]}")
  for point in "${all[@]}"; do
    read -r x y colour <<<"$point"
    probe $((left + (2 * x + 1) * pw / 1280)) $((top + (2 * y + 1) * ph / 960)) "${palette[colour]}"
  done
  if ((left > 0)); then
    probe $((left / 2)) $((top + 5)) 000000
    probe $((left - 1)) $((h / 2)) 000000
    probe $((w - 1 - left / 2)) $((h / 2)) 000000
    probe $((left + pw)) $((h / 2)) 000000
  fi
  if ((top > 0)); then
    probe $((left + 5)) $((top / 2)) 000000
    probe $((w / 2)) $((h - 1 - top / 2)) 000000
  fi
  capture_window "$window" "$work/shot.png" 2>"$work/import.err" || return 1
  actual=$(convert "$work/shot.png" -depth 8 -format "$format" info:) || return 1
  [[ $actual == "$expected" ]] && return 0
  cp "$work/shot.png" "$PWD/sdl_host_smoke-ACTUAL.png"
  mismatch="at $w x $h expected: $expected
                     got: $actual (screenshot in $PWD/sdl_host_smoke-ACTUAL.png)"
  return 1
}

# expect_picture WHAT: retries while the window is still being drawn.
expect_picture() {
  mismatch=
  keep_trying 50 shows_picture || fail "the picture $1: $mismatch"
  rm -f "$PWD/sdl_host_smoke-ACTUAL.png"
}

expect_picture "at 1x"
# The program is blocked in its key wait, so the back end must redraw by
# itself. (Moved to the corner first: a screenshot holds only what is on the
# screen.)
xdotool windowmove "$window" 0 0
xdotool windowsize "$window" 1280 960
wait_for "the window to take 1280 x 960" 50 window_size_is "1280 960"
expect_picture "at 2x"
# Not a whole multiple: 933 x 700 at x = 33, sharp, black at the sides.
xdotool windowsize "$window" 1000 700
wait_for "the window to take 1000 x 700" 50 window_size_is "1000 700"
expect_picture "at 933 x 700, pillarboxed"

# --- Keys, as xdotool key names and the line the program prints for each
# ("-": none; Alt+Enter and F11 switch fullscreen, with other modifiers
# too, an even number of times here so the window ends as it was; Ctrl+V
# pastes, here nothing).
keys=(
  "a key 97"
  "Return key 13"
  "F1 ext 59"
  "ctrl+d key 4"
  "alt+x ext 45"
  "alt+Return -"
  "alt+Return -"
  "F11 -"
  "F11 -"
  "shift+F11 -"
  "ctrl+alt+Return -"
  "ctrl+v -"
  "F12 ext 134"
  "ctrl+c break"
  "ctrl+Pause break"
)
# On the second layout of us,ru (xdotool locks that group for these keys).
cyrillic_keys=(
  "Cyrillic_en key 173"
  "shift+Cyrillic_te key 146"
)
expected_keys=ready
for entry in "${keys[@]}" "${cyrillic_keys[@]}"; do
  [[ ${entry#* } == - ]] || expected_keys+=$'\n'"${entry#* }"
done

# press_keys ENTRY...: presses the key of each table entry.
press_keys() {
  local names=()
  for entry in "$@"; do names+=("${entry%% *}"); done
  bounded 20 xdotool key "${names[@]}"
}

bounded 10 xdotool windowfocus --sync "$window" || fail "could not focus the window"
press_keys "${keys[@]}" || fail "xdotool could not type"
setxkbmap -layout us,ru
press_keys "${cyrillic_keys[@]}" || fail "xdotool could not type on the Russian layout"
expected_lines=$(wc -l <<<"$expected_keys")
all_keys_in() { (($(wc -l <"$work/keys.out") >= expected_lines)); }
keep_trying 100 all_keys_in || true  # what did come is shown below
[[ $(cat "$work/keys.out") == "$expected_keys" ]] ||
  fail "keys: expected
$expected_keys
got
$(cat "$work/keys.out")"

# --- A drag over the window from a program that has quit (its window gone)
# changes nothing: the answer to it fails, and the program goes on.
bounded 20 "$close_window" --gone-drag "$window" || fail "could not start a drag over the window"
bounded 20 xdotool key a || fail "xdotool could not type after the drag"
last_key_is() { [[ $(tail -n 1 "$work/keys.out") == "key 97" ]]; }
wait_for "a key after a drag from a program that has quit" 100 last_key_is

# --- Closing the window ends the program with status 0.
bounded 20 "$close_window" "$window" || fail "could not ask the window to close"
finish_smoke
[[ $status == 0 ]] || fail "after closing the window the program exited with $status"
[[ $(tail -n 1 "$work/keys.out") == "quit 0" ]] ||
  fail "closing the window gave: $(tail -n 1 "$work/keys.out")"

# --- SIGTERM ends a waiting program with 128 + 15.
start_smoke signal
send_signal TERM "$app_pid"
finish_smoke
[[ $status == 143 && $(cat "$work/signal.out") == $'ready\nquit 143' ]] ||
  fail "after SIGTERM: status $status, output: $(cat "$work/signal.out")"

echo "sdl_host_smoke: all checks passed"
