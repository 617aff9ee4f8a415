#!/bin/bash
# The real program as a person uses it: in its own Xvfb, keys typed with
# xdotool (the yes/no question answered on the Russian layout), the window's
# picture compared with the scripted host's golden screen, Esc ending with
# status 0; the same with --lang en and the English golden; a closed window
# and signals ending it at a prompt; and with no display at all, the
# start-up question in the terminal.
#
# usage: kalvendo_x11.sh KALVENDO GOLDEN_COMPARE CLOSE_WINDOW GOLDEN_DIR
set -euo pipefail

kalvendo=$1
golden_compare=$2
close_window=$3
golden_dir=$4

# Arguments of the next start_app.
app_args=()

source "$(dirname "$0")/../xvfb_common.sh"

require_tools Xvfb xdotool setxkbmap xwd convert timeout

# start_app NAME [COMMAND-PREFIX...]: starts the program with the date fixed
# at 22/12/2026 (the golden's), waits for its window and focuses it.
start_app() {
  local name=$1
  shift
  # A script's background job inherits SIGINT ignored, which the program
  # keeps; start it as from a person's shell, with the default actions.
  env --default-signal=INT,TERM,HUP -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    XDG_RUNTIME_DIR="$work/runtime" FAKETIME_DONT_FAKE_MONOTONIC=1 "$@" "$kalvendo" "${app_args[@]}" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  set_app_pid "$!"
  # In timeout's own background process group a message of xdotool's to a
  # terminal with tostop would stop it.
  window=$(bounded 20 xdotool search --sync --name '^Kalvendo$' | head -n 1) ||
    fail "$name: no window named Kalvendo ($(no_window_why))"
  bounded 10 xdotool windowfocus --sync "$window" || fail "$name: could not focus the window"
}

# finish_app: waits for the program to end and sets status.
finish_app() {
  wait_exit "$app_pid"
  app_pid=
}

type_line() {
  bounded 20 xdotool type "$1" || fail "xdotool could not type $1"
  bounded 10 xdotool key Return || fail "xdotool could not press Return"
}

start_xvfb
setxkbmap -layout us,ru

# --- A whole pass, answered yes with the Russian letter н; the picture must
# be the golden one (the blinking prompt compared by its shape, since its
# colour is random).
start_app pass LD_PRELOAD="$(faketime_library)" FAKETIME='@2026-12-22 10:00:00'
type_line 1975
type_line 17/11
bounded 10 xdotool key Cyrillic_en || fail "xdotool could not type н"
# compare_screen GOLDEN: the window shows that golden screen.
compare_screen() {
  capture_window "$window" "$work/shot.png" 2>>"$work/import.err" &&
    "$golden_compare" "$work/shot.png" "$golden_dir/$1.png" "$work/x11-ACTUAL.png" \
      --prompt-shape-only >"$work/compare.out" 2>"$work/compare.err"
}
# expect_golden GOLDEN: waits for the window to show it, then ends the run with Esc.
expect_golden() {
  if ! keep_trying 50 compare_screen "$1"; then
    cp "$work/x11-ACTUAL.png" "$PWD/kalvendo_x11-ACTUAL.png" 2>/dev/null || true
    fail "the window does not show the golden $1: $(cat "$work/compare.err") (see $PWD/kalvendo_x11-ACTUAL.png)"
  fi
  bounded 10 xdotool key Escape || fail "xdotool could not press Escape"
  finish_app
  [[ $status == 0 ]] || fail "Esc ended the program with status $status"
}
expect_golden pass_today

# --- In English: a pass with a typed date, the English golden.
app_args=(--lang en)
start_app english
type_line 1975
type_line 17/11
bounded 10 xdotool key n || fail "xdotool could not type n"
type_line 1/1
type_line 2000
expect_golden pass_typed_en
app_args=()

# --- Closing the window at a question ends the program at once, status 0.
start_app close
bounded 20 xdotool type 19 || fail "xdotool could not type"
bounded 20 "$close_window" "$window" || fail "could not ask the window to close"
finish_app
[[ $status == 0 ]] || fail "closing the window ended the program with status $status"

# --- Signals at a question: the window closes, the status is 128 + signal.
for entry in "INT 130" "TERM 143" "HUP 129"; do
  read -r signal expected <<<"$entry"
  start_app "signal-$signal"
  send_signal "$signal" "$app_pid"
  finish_app
  [[ $status == "$expected" ]] || fail "SIG$signal ended the program with status $status, not $expected"
  xdotool search --name '^Kalvendo$' >/dev/null 2>&1 && fail "the window stayed after SIG$signal"
done

# --- No display at all: the start-up question in the terminal; the end of
# input there is reported, with its own exit status.
status=0
printf 'c:\\bgi\n' | env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR \
  timeout 20 "$kalvendo" >"$work/nodisplay.out" 2>"$work/nodisplay.err" || status=$?
[[ $status == 100 ]] || fail "without a display and input the program exited with $status"
question='Graphics error:Graphics hardware not detected
no window system to open a window on (DISPLAY is not set; SDL offered only its "offscreen" video driver); standard input and output are not both a terminal
Enter the correct path to the BGI-driver: '
expected="$question$question"
output=$(cat "$work/nodisplay.out")
[[ -s $work/nodisplay.err ]] && fail "without a display it wrote to stderr: $(cat "$work/nodisplay.err")"
[[ ${output:0:${#expected}} == "$expected" ]] || fail "without a display it printed: $output"
[[ ${output:${#expected}} =~ ^Runtime\ error\ 100\ at\ [0-9A-F]{4}:[0-9A-F]{4}\.$ ]] ||
  fail "the end of input was reported as: ${output:${#expected}}"

echo "kalvendo_x11: all checks passed"
