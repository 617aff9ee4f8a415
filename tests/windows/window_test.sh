#!/usr/bin/env bash
# The Windows program's window under Wine as a person uses it, in a private
# Xvfb: a pass typed with xdotool (its year pasted with Shift+Insert from the
# X clipboard, the yes/no question answered with н on the Russian layout)
# whose picture is the golden one, in a window opened at 2x on a 2560x1440
# screen (the largest factor in 85% of it) and centred; Ctrl+Insert putting
# the report's text on the X clipboard; Ctrl+F5 writing the picture into the
# prefix's Pictures folder beside a file of the same name, which it leaves
# as it was, and saying so in the title, and PrintScreen one more; a
# screenshot that cannot be written leaving no file; F11 and Alt+Enter
# filling the screen with the golden picture at 3x, a notice beside it, and
# back to the window's own place and size; Esc ending with status 0;
# closing the window at a question ending with status 0 too, a log-off with
# SIGHUP's 129 and a shut-down with SIGTERM's 143, as on POSIX.
#
#   window_test.sh KALVENDO.exe GOLDEN_COMPARE GOLDEN_DIR END_SESSION.exe
set -euo pipefail
source "$(dirname "$0")/../xvfb_common.sh"
source "$(dirname "$0")/wine_common.sh"
require_tools Xvfb xdotool xclip xwininfo setxkbmap xwd convert
program=$1 golden_compare=$2 golden_dir=$3 end_session=$4
[[ -x $golden_compare ]] || fail "no golden comparison program at $golden_compare"

start_xvfb 2560x1440x24
setxkbmap -layout us,ru
start_wine

# start_app NAME [LIMIT...]: the program with the clock standing at 10:00
# on 22/12/2026 (the golden's date; a screenshot's name known beforehand),
# until its window is there and focused; LIMIT... runs before it in the
# shell that starts it.
start_app() {
  local name=$1
  shift
  start_helper "$name" bash -c "$* "'exec env LD_PRELOAD="$1" FAKETIME="2026-12-22 10:00:00" \
    FAKETIME_DONT_FAKE_MONOTONIC=1 timeout "$2" wine "$3"' start_app "$(faketime_library)" \
    "$wine_limit" "$program"
  set_app_pid "$helper_pid"
  # Shown, not only made: an unmapped window cannot take the focus.
  window=$(timeout --foreground 60 xdotool search --sync --onlyvisible --name '^Kalvendo$' |
    head -n 1) || fail "$name: no window named Kalvendo ($(no_window_why))"
  wait_for "$name: the window to take the focus" 100 focused
}
# focused: the window has the keyboard's focus, asked for again if not.
focused() {
  [[ $(timeout 5 xdotool getwindowfocus 2>/dev/null) == "$window" ]] && return 0
  timeout 5 xdotool windowfocus "$window" >/dev/null 2>&1 || true
  return 1
}

# finish_app: waits for the program (and its wine) to end; sets status.
finish_app() {
  wait_exit "$app_pid"
  app_pid=
}

press() { timeout --foreground 20 xdotool key "$@" || fail "xdotool could not press $*"; }
type_line() {
  timeout --foreground 20 xdotool type "$1" || fail "xdotool could not type $1"
  press Return
}
geometry() {
  xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
    /Width:/ {w = $2} /Height:/ {h = $2} END {print x "," y " " w "x" h}'
}
has_geometry() { [[ $(geometry) == "$1" ]]; }
title_is() { [[ $(xdotool getwindowname "$window" 2>/dev/null) == "$1" ]]; }
# shows GOLDEN [SHOT]: the window (or the file SHOT) holds the golden picture.
shows() {
  local shot=${2:-$work/shot.png}
  if [[ -z ${2:-} ]]; then capture_window "$window" "$shot" 2>>"$work/capture.err" || return 1; fi
  "$golden_compare" "$shot" "$golden_dir/$1.png" "$work/windows-ACTUAL.png" --prompt-shape-only \
    >"$work/compare.out" 2>"$work/compare.err"
}
expect_golden() {
  local try
  for ((try = 0; try < 50; try++)); do
    shows "$1" && return 0
    sleep 0.2
  done
  cp "$work/windows-ACTUAL.png" "$PWD/windows_window-ACTUAL.png" 2>/dev/null || true
  fail "$2: the window does not show the golden $1: $(cat "$work/compare.err") (see $PWD/windows_window-ACTUAL.png)"
}
clipboard_is() { [[ $(timeout 5 xclip -o -selection clipboard 2>/dev/null) == "$1" ]]; }

# --- A pass: the year pasted, the first line only; the rest typed.
start_app pass
# 2x (1280x960) is the largest whole factor in 85% of 2560x1440; centred
# across (the window's frame is the same on both sides).
opening=$(geometry)
[[ $opening =~ ^640,[0-9]+\ 1280x960$ ]] ||
  fail "the window opened at $opening, not 1280x960 centred across 2560x1440"
printf '1975\nnot this line' >"$work/clip.txt"
start_helper xclip xclip -quiet -i -selection clipboard "$work/clip.txt"
wait_for "xclip to own the clipboard" 100 clipboard_is $'1975\nnot this line'
press shift+Insert
# Under Wine, keys typed while a paste waits for the X clipboard's owner can
# be lost (seen on a loaded machine): the year is waited for on the screen,
# read as Ctrl+Insert copies its text, before more keys go.
year_line=$(sed -n 3p "$golden_dir/pass_today.txt")
screen_text_has() {
  press ctrl+Insert
  local text
  text=$(timeout 5 xclip -o -selection clipboard 2>/dev/null | tr -d '\r') || return 1
  grep -qxF -- "$1" <<<"$text"
}
wait_for "the pasted year on the screen" 50 screen_text_has "$year_line"
press Return
type_line 17/11
# н from the Russian layout (xdotool switches to its group for the key).
press Cyrillic_en
expect_golden pass_today "a pass with a pasted year and н"

# --- Ctrl+Insert: the screen's text on the X clipboard, as on Linux.
report=$(cat "$golden_dir/pass_today.txt")
press ctrl+Insert
wait_for "the title to say the text was copied" 50 title_is "Kalvendo: the screen's text is on the clipboard"
wait_for "the report on the X clipboard" 50 clipboard_is "$report"

# --- Ctrl+F5: the picture into the prefix's Pictures folder, as the title
# says, beside a file that has the name already, which stays as it was.
pictures=$(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -name Pictures -xtype d \
  -not -path '*/Public/*' | head -n 1)
[[ -n $pictures ]] || fail "the prefix has no Pictures folder"
echo "not a picture" >"$pictures/kalvendo-20261222-100000.png"
press ctrl+F5
saved=$pictures/kalvendo-20261222-100000-2.png
has_shot() { [[ -s $saved ]]; }
wait_for "a screenshot $saved" 50 has_shot
[[ $(cat "$pictures/kalvendo-20261222-100000.png") == "not a picture" ]] ||
  fail "Ctrl+F5 wrote over the file that had the name already"
[[ $(LC_ALL=C ls "$pictures") == $'kalvendo-20261222-100000-2.png\nkalvendo-20261222-100000.png' ]] ||
  fail "Ctrl+F5 left other files in Pictures: $(ls "$pictures")"
windows_pictures="C:\\users\\$(basename "$(dirname "$pictures")")\\Pictures"
wait_for "the title to name the screenshot" 50 title_is "Kalvendo: saved $windows_pictures\\$(basename "$saved")"
shows pass_today "$saved" || fail "the screenshot is not the golden pass: $(cat "$work/compare.err")"
# PrintScreen takes one too, one only (Windows may send its key-up alone).
press Print
wait_for "the title to name PrintScreen's screenshot" 50 title_is \
  "Kalvendo: saved $windows_pictures\\kalvendo-20261222-100000-3.png"
[[ $(LC_ALL=C ls "$pictures" | paste -sd' ') == "kalvendo-20261222-100000-2.png kalvendo-20261222-100000-3.png kalvendo-20261222-100000.png" ]] ||
  fail "PrintScreen left other files in Pictures than one screenshot: $(ls "$pictures")"

# --- F11, then Alt+Enter: the whole screen, the picture at 3x between
# black bands, a notice in them; and back.
windowed=$(geometry)
# margins MEASURE: the largest red of the black bands beside the picture
# (320 pixels each side), 0 or 1.
margins() {
  capture_window "$window" "$work/full.png" 2>>"$work/capture.err" &&
    convert "$work/full.png" \( -clone 0 -crop 320x1440+0+0 \) \( -clone 0 -crop 320x1440+2240+0 \) \
      -delete 0 +append -format "%[fx:$1]" info:
}
margin_lit() { [[ $(margins 'maxima.r>0.9') == 1 ]]; }
margin_black() { [[ $(margins 'maxima.r') == 0 ]]; }
for keys in F11 alt+Return; do
  press "$keys"
  wait_for "$keys to fill the screen" 50 has_geometry "0,0 2560x1440"
  expect_golden pass_today "in full screen after $keys"
  if [[ $keys == F11 ]]; then
    # The title is hidden: what a copy did shows beside the picture, never
    # over it, for as long as the title says it.
    wait_for "black bands beside the picture" 50 margin_black
    press ctrl+Insert
    wait_for "the copy's notice beside the picture" 50 margin_lit
    expect_golden pass_today "with the notice beside it"
    wait_for "the notice to go with the title's message" 100 margin_black
  fi
  press "$keys"
  wait_for "$keys to bring the window back at $windowed" 50 has_geometry "$windowed"
  expect_golden pass_today "back from full screen after $keys"
done

# --- Esc ends the program with status 0.
press Escape
finish_app
[[ $status == 0 ]] || fail "Esc ended the program with status $status"

# --- Closing the window at a question ends it with status 0 too.
start_app close
timeout --foreground 20 xdotool type 19 || fail "xdotool could not type"
# Alt+F4 is Windows' own close, which the program leaves to Windows.
press alt+F4
finish_app
[[ $status == 0 ]] || fail "closing the window ended the program with status $status"

# --- A screenshot that cannot be written (its file may grow to 1 KiB only)
# says so, and leaves no file behind.
start_app full 'ulimit -f 1; trap "" XFSZ;'
before=$(ls "$pictures")
press ctrl+F5
title_says_not_saved() {
  [[ $(xdotool getwindowname "$window" 2>/dev/null) == "Kalvendo: could not save the screenshot: cannot write $windows_pictures\\kalvendo-20261222-100000-4.png"* ]]
}
wait_for "the title to say the screenshot could not be saved" 50 title_says_not_saved
[[ $(ls "$pictures") == "$before" ]] || fail "the screenshot that failed left a file: $(ls "$pictures")"
press alt+F4
finish_app
[[ $status == 0 ]] || fail "closing the window ended the program with status $status"

# --- The session's end ends it with the status of the POSIX signal that
# stands for it: a log-off as a hang-up, a shut-down as SIGTERM; Wine's own
# end of a session (wineboot --end-session) is a shut-down.
start_app logoff
wine_run "$work/logoff.out" "$work/logoff.err" "$end_session" logoff
((status == 0)) || fail "end_session logoff: $(cat "$work/logoff.err")"
finish_app
[[ $status == 129 ]] || fail "a log-off ended the program with status $status, not 129"
start_app shutdown
timeout "$wine_limit" wine wineboot --end-session >"$work/end-session.log" 2>&1 ||
  fail "wineboot could not end the session"
finish_app
[[ $status == 143 ]] || fail "the end of the session ended the program with status $status, not 143"

echo "window_test: all checks passed"
