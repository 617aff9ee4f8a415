#!/bin/bash
# The real program's window as people expect it, each part in an X server of
# its own (the command line is tests/cli's): the default size on a 4K
# screen, with the golden pass pixel for pixel at 3x; under openbox at
# 1366x768, F11 fullscreen filling 1024x768 sharply with the golden pass,
# PrintScreen writing that pass as a PNG, Ctrl+Insert
# putting the report on the clipboard, Shift+Insert typing a pasted year and
# F11 back to the window; with no window manager (a kiosk), Alt+Enter
# fullscreen, a screenshot that cannot be written and the pointer hidden
# while typing, and a fullscreen request that nobody carries out; and the
# window system going away under the program.
#
# usage: kalvendo_window.sh KALVENDO SHARP_COMPARE CLOSE_WINDOW POINTER_SHOWN
#                           PRETEND_WM GOLDEN_DIR
set -euo pipefail

kalvendo=$1
sharp_compare=$2
close_window=$3
pointer_shown=$4
pretend_wm=$5
golden_dir=$6

source "$(dirname "$0")/../xvfb_common.sh"

require_tools Xvfb openbox xdotool xclip xwininfo setxkbmap import faketime timeout

# start_app NAME HOME [COMMAND-PREFIX...]: starts the program with that
# home directory and waits for its window.
start_app() {
  local name=$1 home=$2
  shift 2
  env --default-signal=INT,TERM,HUP -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_CONFIG_HOME \
    HOME="$home" XDG_RUNTIME_DIR="$work/runtime" FAKETIME_DONT_FAKE_MONOTONIC=1 "$@" "$kalvendo" \
    </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  app_pid=$!
  # In timeout's own background process group a message of xdotool's to a
  # terminal with tostop would stop it.
  window=$(timeout --foreground 20 xdotool search --sync --name '^Kalvendo$' | head -n 1) ||
    fail "$name: no window named Kalvendo"
  # A window manager maps the window a little later; focus needs it mapped.
  wait_for "$name: the window to be shown" 100 viewable
  timeout --foreground 10 xdotool windowfocus --sync "$window" || fail "$name: could not focus the window"
}

viewable() { xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# finish_app: waits for the program to end and sets status.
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
    /Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h "+" x "+" y}'
}
geometry_is() { [[ $(geometry) == $1 ]]; }
# expect_geometry PATTERN WHAT: waits for the window to take that geometry.
expect_geometry() {
  for ((try = 0; try < 50; try++)); do
    geometry_is "$1" && return 0
    sleep 0.1
  done
  fail "$2: the window is $(geometry), not $1"
}
title_is() { [[ $(xdotool getwindowname "$window" 2>/dev/null) == "$1" ]]; }
title_matches() { [[ $(xdotool getwindowname "$window" 2>/dev/null) =~ $1 ]]; }

# expect_sharp SHOT-COMMAND PICTURE RECT [--prompt-shape-only]: retries until
# the screenshot shows the picture sharply in RECT (WxH+X+Y).
expect_sharp() {
  local shoot=$1 picture=$2 rect=$3
  shift 3
  for ((try = 0; try < 30; try++)); do
    if $shoot "$work/shot.png" 2>>"$work/import.log" &&
      "$sharp_compare" "$work/shot.png" "$picture" "$@" >"$work/sharp.out" 2>"$work/sharp.log" &&
      [[ $(cat "$work/sharp.out") == "$rect" ]]; then
      return 0
    fi
    sleep 0.2
  done
  cp "$work/shot.png" "$PWD/kalvendo_window-ACTUAL.png"
  fail "the window does not show $picture sharply in $rect (got $(cat "$work/sharp.out"); see $PWD/kalvendo_window-ACTUAL.png)"
}
shoot_window() { import -window "$window" "$1"; }
shoot_screen() { import -window root "$1"; }

# --- A 4K screen: the window opens at 3x, the largest whole factor within
# 85% of the desktop, and shows a pass pixel for pixel.
start_xvfb 3840x2160x24
setxkbmap -layout us,ru
start_app uhd "$work" faketime -f '@2026-12-22 10:00:00'
[[ $(geometry) == 1920x1440+* ]] || fail "on a 3840x2160 screen the window opened as $(geometry)"
type_line 1975
type_line 17/11
press Cyrillic_en
expect_sharp shoot_window "$golden_dir/pass_today.png" 1920x1440+0+0 --prompt-shape-only
press Escape
finish_app
[[ $status == 0 ]] || fail "Esc ended the 4K run with status $status"
stop_x

# --- A 1366x768 laptop screen with a window manager.
start_xvfb 1366x768x24
setxkbmap -layout us,ru
start_wm
home=$work/home
mkdir -p "$home/Pictures"
start_app laptop "$home" faketime -f '@2026-12-22 10:00:00'
press F11
expect_geometry 1366x768+0+0 "F11 in the window"
type_line 1975
type_line 17/11
press Cyrillic_en
expect_sharp shoot_window "$golden_dir/pass_today.png" 1024x768+171+0 --prompt-shape-only

# PrintScreen: the exact 640x480 picture, named by the time, in ~/Pictures.
press Print
# shots PATTERN: the screenshots in ~/Pictures, one a line.
shots() { compgen -G "$home/Pictures/kalvendo-$1.png"; }
saved_one() { [[ -n $(shots "$1") ]]; }
wait_for "PrintScreen to write a PNG" 50 saved_one '20261222-*'
saved=$(shots '20261222-*')
[[ $(wc -l <<<"$saved") == 1 && $saved =~ /kalvendo-20261222-1000[0-9]{2}\.png$ ]] ||
  fail "PrintScreen wrote: $saved"
wait_for "the title to say what was saved" 30 title_is "Kalvendo: saved $saved"
"$sharp_compare" "$saved" "$golden_dir/pass_today.png" --prompt-shape-only >"$work/sharp.out" 2>"$work/sharp.log" ||
  fail "the saved screenshot is not the golden pass: $(cat "$work/sharp.log")"
[[ $(cat "$work/sharp.out") == 640x480+0+0 ]] || fail "the saved screenshot is $(cat "$work/sharp.out")"

# Ctrl+Insert: the report's rows on the clipboard (PrintScreen before it did
# not reach the prompt, or a new pass would have cleared them).
press ctrl+Insert
# The console's rows after the yes pass, as the page's screen reader region has them too.
report=$(cat "$golden_dir/pass_today.txt")
banner=${report%%$'\n'*}
# expect_clipboard TEXT WHAT: waits for the clipboard to hold TEXT.
expect_clipboard() {
  local clipboard
  for ((try = 0; try < 30; try++)); do
    clipboard=$(timeout 5 xclip -o -selection clipboard 2>/dev/null) || true
    [[ $clipboard == "$1" ]] && return 0
    sleep 0.1
  done
  fail "the clipboard does not hold $2; it holds:
$clipboard"
}
expect_clipboard "$report" "the report"
wait_for "the title to come back" 80 title_is Kalvendo

# Shift+Insert at the year question of a new pass types the clipboard's
# first line. The window's keys act at once, the program's keys when the
# program reads them: the new pass must be on the screen before the paste.
press space
copy_is() {
  press ctrl+Insert
  [[ $(timeout 5 xclip -o -selection clipboard 2>/dev/null) == "$1" ]]
}
wait_for "a new pass" 30 copy_is "$banner

Введите год своего рождения:"
printf '1980\nnot this line' | timeout --foreground 10 xclip -selection clipboard -i
press shift+Insert
press ctrl+Insert
expect_clipboard "$banner

Введите год своего рождения: 1980" "the pasted year"
press F11
expect_geometry "640x480+*" "F11 in fullscreen"
"$close_window" "$window" || fail "could not close the window"
finish_app
[[ $status == 0 ]] || fail "the laptop run ended with status $status"
stop_x

# --- No window manager (a kiosk): Alt+Enter fills the screen by itself.
start_xvfb 1366x768x24
home=$work/kiosk
mkdir -p "$home/Pictures"
start_app kiosk "$home"
press Print
wait_for "PrintScreen to write a PNG" 50 saved_one '*'
saved=$work/kiosk.png
cp "$(shots '*')" "$saved"
# Where something claims to be a window manager but no fullscreen comes,
# SDL believes the window is as large as the screen: the picture must still
# fill the window it really has.
"$pretend_wm" || fail "could not pretend a window manager"
press F11
sleep 0.5
expect_geometry 640x480+363+144 "F11 that nobody carries out"
expect_sharp shoot_window "$saved" 640x480+0+0
press F11
xprop -root -remove _NET_SUPPORTING_WM_CHECK
press alt+Return
expect_geometry 1366x768+0+0 "Alt+Enter in the window"
expect_sharp shoot_screen "$saved" 1024x768+171+0
# A screenshot that cannot be written is said in the title, and nothing else
# changes.
rm -rf "$home"
press Print
wait_for "the title to say the screenshot failed" 30 \
  title_matches '^Kalvendo: could not save the screenshot: .+'
expect_sharp shoot_screen "$saved" 1024x768+171+0
# The pointer over the window hides on a key and shows again when moved.
pointer_is() { [[ $("$pointer_shown") == "$1" ]]; }
xdotool mousemove 600 300
wait_for "the pointer to show over the window" 30 pointer_is shown
press shift
wait_for "typing to hide the pointer" 30 pointer_is hidden
xdotool mousemove 610 310
wait_for "moving to show the pointer" 30 pointer_is shown
press alt+Return
expect_geometry "640x480+*" "Alt+Enter in fullscreen"

# --- Another client destroys the window: status 1 and one line why.
"$close_window" --destroy "$window" || fail "could not destroy the window"
finish_app
[[ $status == 1 ]] || fail "after its window was destroyed the program exited with $status"
[[ $(cat "$work/kiosk.err") == "kalvendo: the window was destroyed by another program" ]] ||
  fail "after its window was destroyed the program said: $(cat "$work/kiosk.err")"

# --- The X server dies under the program: status 1 and one line why.
start_app lost "$work"
kill -KILL "$xvfb_pid"
stop_helper "$xvfb_pid"
xvfb_pid=
finish_app
[[ $status == 1 ]] || fail "after the X server died the program exited with $status"
[[ $(cat "$work/lost.err") == "kalvendo: lost the connection to the window system" ]] ||
  fail "after the X server died the program said: $(cat "$work/lost.err")"

echo "kalvendo_window: all checks passed"
