#!/bin/bash
# The real program's window as people expect it, each part in an X server of
# its own (the command line is tests/cli's): the default size on a 4K
# screen, with the golden pass pixel for pixel at 3x; under openbox at
# 1366x768, F11 fullscreen filling 1024x768 sharply with the golden pass,
# PrintScreen writing that pass as a PNG, Ctrl+Insert
# putting the report on the clipboard, Shift+Insert typing a pasted year and
# F11 back to the window; F11 in bursts and held; window managers killed,
# started and restarted in full screen, F11 always giving the window's own
# size back; with no window manager (a kiosk), Alt+Enter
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

require_tools Xvfb openbox xdotool xclip xwininfo xprop xev setxkbmap xwd convert timeout unshare fiu-run

# start_app NAME HOME [COMMAND-PREFIX...]: starts the program with that
# home directory and waits for its window.
start_app() {
  local name=$1 home=$2
  shift 2
  env --default-signal=INT,TERM,HUP -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_CONFIG_HOME \
    HOME="$home" XDG_RUNTIME_DIR="$work/runtime" FAKETIME_DONT_FAKE_MONOTONIC=1 "$@" "$kalvendo" \
    </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  set_app_pid "$!"
  # In timeout's own background process group a message of xdotool's to a
  # terminal with tostop would stop it.
  window=$(bounded 20 xdotool search --sync --name '^Kalvendo$' | head -n 1) ||
    fail "$name: no window named Kalvendo ($(no_window_why))"
  # A window manager maps the window a little later; focus needs it mapped.
  wait_for "$name: the window to be shown" 100 viewable
  bounded 10 xdotool windowfocus --sync "$window" || fail "$name: could not focus the window"
}

viewable() { xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# finish_app: waits for the program to end and sets status.
finish_app() {
  wait_exit "$app_pid"
  app_pid=
}

press() { bounded 20 xdotool key "$@" || fail "xdotool could not press $*"; }
type_line() {
  bounded 20 xdotool type "$1" || fail "xdotool could not type $1"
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
shoot_window() { capture_window "$window" "$1"; }
shoot_screen() { capture_screen "$1"; }

# --- A 4K screen: the window opens at 3x, the largest whole factor within
# 85% of the desktop, and shows a pass pixel for pixel.
start_xvfb 3840x2160x24
setxkbmap -layout us,ru
start_app uhd "$work" LD_PRELOAD="$(faketime_library)" FAKETIME='@2026-12-22 10:00:00'
[[ $(geometry) == 1920x1440+* ]] || fail "on a 3840x2160 screen the window opened as $(geometry)"
type_line 1975
type_line 17/11
press Cyrillic_en
expect_sharp shoot_window "$golden_dir/pass_today.png" 1920x1440+0+0 --prompt-shape-only
press Escape
finish_app
[[ $status == 0 ]] || fail "Esc ended the 4K run with status $status"
# A panel takes its part of the desktop (as one sets _NET_WORKAREA): the
# factor is reckoned from what is left, 3840x1600, so 2x.
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA '0, 0, 3840, 1600'
start_app workarea "$work"
[[ $(geometry) == 1280x960+* ]] ||
  fail "with a work area of 3840x1600 the window opened as $(geometry)"
bounded 20 "$close_window" "$window" || fail "could not close the window"
finish_app
stop_x

# --- A 1366x768 laptop screen with a window manager.
start_xvfb 1366x768x24
setxkbmap -layout us,ru
start_wm
home=$work/home
mkdir -p "$home/Pictures"
start_app laptop "$home" LD_PRELOAD="$(faketime_library)" FAKETIME='@2026-12-22 10:00:00'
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
    clipboard=$(bounded 5 xclip -o -selection clipboard 2>/dev/null) || true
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
  [[ $(bounded 5 xclip -o -selection clipboard 2>/dev/null) == "$1" ]]
}
wait_for "a new pass" 30 copy_is "$banner

Введите год своего рождения:"
printf '1980\nnot this line' | bounded 10 xclip -selection clipboard -i
press shift+Insert
press ctrl+Insert
expect_clipboard "$banner

Введите год своего рождения: 1980" "the pasted year"
press F11
expect_geometry "640x480+*" "F11 in fullscreen"
bounded 20 "$close_window" "$window" || fail "could not close the window"
finish_app
[[ $status == 0 ]] || fail "the laptop run ended with status $status"
stop_x

# --- A hostile desktop without a window manager: clipboard owners that stop
# answering or send 20 MB, and a burst of F11.
start_xvfb 1366x768x24
home=$work/hostile
mkdir -p "$home"
start_app hostile "$home"
# The window's hints: no request to bypass the compositor, the icon at
# every size.
[[ $(xprop -id "$window" _NET_WM_BYPASS_COMPOSITOR) != *"= 1"* ]] ||
  fail "the window asks to bypass the compositor"
icons=$(xprop -len 1000000 -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
[[ $icons == "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48) Icon (64 x 64) Icon (128 x 128) Icon (256 x 256) " ]] ||
  fail "the window's icons: $icons"
# own_selection SELECTION TEXT-COMMAND: an owner of the clipboard or the
# primary selection serving the command's output until another takes it (a
# helper); sets clip_pid.
own_selection() {
  local selection=$1
  shift
  "$@" >"$work/clip.txt"
  start_helper xclip xclip -quiet -i -selection "$selection" "$work/clip.txt"
  clip_pid=$helper_pid
  # xclip says so once it has asked for the selection; an answer after that
  # comes from it.
  wait_for "xclip to take the $selection" 100 grep -q '^Waiting for selection requests' "$work/xclip.log"
  wait_for "xclip to own the $selection" 100 selection_answers "$selection"
}
own_clipboard() { own_selection clipboard "$@"; }
# (Asking for the small list of targets: a reader that stops halfway through
# a large text would leave xclip waiting for it.)
selection_answers() { bounded 5 xclip -o -selection "$1" -t TARGETS 2>/dev/null | grep -q .; }
# typed_is TEXT: the year question shows TEXT typed (Ctrl+Insert takes the
# clipboard).
typed_is() { copy_is "$banner

Введите год своего рождения:$1"; }
# A stopped owner: the paste gives up, says so, and leaves the clipboard as
# it was, its owner still serving once it goes on.
own_clipboard printf '1701\nmore'
send_signal STOP "$clip_pid"
press shift+Insert
wait_for "the title to say the paste gave up" 60 title_matches '^Kalvendo: nothing pasted: '
send_signal CONT "$clip_pid"
sleep 0.5
process_exited "$clip_pid" && fail "the stopped clipboard owner exited after Shift+Insert"
[[ $(bounded 5 xclip -o -selection clipboard) == $'1701\nmore' ]] ||
  fail "after Shift+Insert with a stopped owner the clipboard holds: $(bounded 5 xclip -o -selection clipboard)"
press shift+Insert
wait_for "the paste once the owner answers" 30 typed_is " 1701"
press BackSpace BackSpace BackSpace BackSpace
# 20 MB come in an incremental transfer: the first line is typed, the rest is
# taken to its end so the owner goes on serving.
own_clipboard bash -c 'printf "1702\n"; head -c 20000000 /dev/zero | tr "\0" x'
press shift+Insert
sleep 1
process_exited "$clip_pid" && fail "the owner of 20 MB exited after Shift+Insert"
[[ $(bounded 20 xclip -o -selection clipboard | wc -c) == 20000005 ]] ||
  fail "after Shift+Insert the owner of 20 MB no longer gives all of it"
wait_for "the first line of 20 MB pasted" 30 typed_is " 1702"
# The copy is offered as STRING (Latin-1) too.
[[ $(bounded 5 xclip -o -selection clipboard -t STRING | head -n 1) == "$banner" ]] ||
  fail "the copied text as STRING: $(bounded 5 xclip -o -selection clipboard -t STRING)"
# Ctrl+Insert set the primary selection too; Ctrl+Shift+C copies the same
# way; Ctrl+Shift+V pastes the clipboard and the middle button the primary.
[[ $(bounded 5 xclip -o -selection primary | head -n 1) == "$banner" ]] ||
  fail "Ctrl+Insert left the primary selection: $(bounded 5 xclip -o -selection primary)"
own_clipboard printf 'other'
press ctrl+shift+c
expect_clipboard "$banner

Введите год своего рождения: 1702" "Ctrl+Shift+C's copy"
press BackSpace BackSpace BackSpace BackSpace
own_clipboard printf '1703'
press ctrl+shift+v
wait_for "Ctrl+Shift+V's paste" 30 typed_is " 1703"
press BackSpace BackSpace BackSpace BackSpace
own_selection primary printf '1704'
bounded 10 xdotool mousemove --window "$window" 100 100 click 2 ||
  fail "xdotool could not click"
wait_for "the middle button's paste" 30 typed_is " 1704"
# Ctrl+V pastes the clipboard too (the line editor has no use for ^V).
press BackSpace BackSpace BackSpace BackSpace
own_clipboard printf '1705'
press ctrl+v
wait_for "Ctrl+V's paste" 30 typed_is " 1705"
# A burst of F11 (a press's release and the next press in the same
# millisecond, which SDL takes for the keyboard's repeat) toggles at every
# press: 200 end where they began, 3 in full screen; and F11 still toggles
# between the window's own size and the screen's.
windowed=$(geometry)
# burst_of N: N presses of F11, all handled once the copy that follows is.
burst_of() {
  own_clipboard printf 'before the burst'
  bounded 60 xdotool key --delay 1 $(printf 'F11 %.0s' $(seq "$1"))
  wait_for "the burst of $1 to be handled" 30 typed_is " 1705"
}
burst_of 200
geometry_is "$windowed" || fail "a burst of 200 F11 left the window $(geometry), not $windowed"
burst_of 3
expect_geometry 1366x768+0+0 "a burst of 3 F11"
press F11
expect_geometry "$windowed" "F11 after a burst of 3"
# F11 held for 1.5 s, which the server repeats after 0.66 s (xset's
# default): one press, so one change of size, as xev sees the window's.
own_clipboard printf 'before the hold'
start_helper xev xev -id "$window" -event structure -event property -event keyboard
xev_pid=$helper_pid
xev_sees_window() {
  xprop -id "$window" -f KALVENDO_TEST 8s -set KALVENDO_TEST x
  grep -q 'atom 0x[0-9a-f]* (KALVENDO_TEST)' "$work/xev.log"
}
wait_for "xev to watch the window" 50 xev_sees_window
bounded 10 xdotool keydown F11 || fail "xdotool could not hold F11"
sleep 1.5
bounded 10 xdotool keyup F11 || fail "xdotool could not let F11 go"
wait_for "the held F11 to be handled" 30 typed_is " 1705"
stop_helper "$xev_pid"
presses=$(grep -A 2 '^KeyPress event' "$work/xev.log" | grep -c 'keysym 0x[0-9a-f]*, F11)') || true
((presses >= 3)) || fail "the server did not repeat the held F11 ($presses presses)"
sizes=$(grep -o 'width [0-9]*, height [0-9]*' "$work/xev.log" | uniq | tr '\n' ' ')
[[ $sizes == "width 1366, height 768 " ]] ||
  fail "F11 held for 1.5 s made the window these sizes: $sizes"
rm "$work/xev.log"
press F11
expect_geometry "$windowed" "F11 after a held F11"
press F11
expect_geometry 1366x768+0+0 "F11 after a burst"
press F11
expect_geometry "$windowed" "F11 twice after a burst"
bounded 20 "$close_window" "$window" || fail "could not close the window"
finish_app
stop_x

# --- Openbox as it comes (its own configuration) is killed in full screen,
# others start in its place and one restarts: whatever the window manager
# did meanwhile, F11 gives the window its own size back and fills the screen
# again.
start_xvfb 1366x768x24
# stock_openbox: openbox with its own configuration; sets wm_pid.
stock_openbox() {
  rm -f "$work/stock-ready"
  start_helper openbox env HOME="$work" openbox --startup "touch $work/stock-ready"
  wm_pid=$helper_pid
  wait_for "openbox to start" 100 test -e "$work/stock-ready"
}
kill_wm() {
  send_signal KILL "$wm_pid"
  stop_helper "$wm_pid"
  wm_pid=
}
stock_openbox
home=$work/stock
mkdir -p "$home/Pictures"
start_app wm_killed "$home"
# Openbox keeps PrintScreen for its own tool; Ctrl+F5 saves the screen.
press ctrl+F5
wait_for "Ctrl+F5 to write a PNG" 50 saved_one '*'
wait_for "the title to say what Ctrl+F5 saved" 30 title_is "Kalvendo: saved $(shots '*')"
press F11
expect_geometry 1366x768+0+0 "F11 under openbox"
kill_wm
# Nobody gives the focus now; the person clicks the window (focus it).
refocused_f11() {
  bounded 10 xdotool windowfocus --sync "$window" || fail "could not focus the window"
  press F11
}
refocused_f11
expect_geometry "640x480+*" "F11 after openbox was killed"
refocused_f11
expect_geometry 1366x768+0+0 "F11 again after openbox was killed"
refocused_f11
expect_geometry "640x480+*" "F11 a third time after openbox was killed"
window_hex=$(printf '0x%x' "$window")
# listed: the window manager lists the window, managing it.
listed() { xprop -root _NET_CLIENT_LIST | grep -qi "[# ,]$window_hex\b"; }
# Another starts with the window at its own size, the killed one's word that
# it is full screen still on it.
stock_openbox
wait_for "openbox to manage the window" 100 listed
refocused_f11
expect_geometry 1366x768+0+0 "F11 under an openbox started after a killed one"
refocused_f11
expect_geometry "640x480+*" "F11 back under that openbox"
# A window manager starts while the window fills the screen by itself (and
# openbox takes a window of the screen's size for a full screen one).
kill_wm
refocused_f11
expect_geometry 1366x768+0+0 "F11 with no window manager"
stock_openbox
wait_for "openbox to manage the window" 100 listed
refocused_f11
expect_geometry "640x480+*" "F11 under an openbox started in full screen"
# Openbox's full screen, its openbox killed and another started: the new
# one keeps the window full screen but never knew its size.
refocused_f11
expect_geometry 1366x768+0+0 "F11 under that openbox"
kill_wm
stock_openbox
wait_for "openbox to manage the window" 100 listed
refocused_f11
expect_geometry "640x480+*" "F11 after one openbox took over from a killed one"
# openbox --restart in full screen. The restarted openbox gives the window
# its own size back or keeps it full screen (SDL asks for that again as the
# window shows), which SDL cannot tell; either way F11 goes to the other.
refocused_f11
expect_geometry 1366x768+0+0 "F11 before openbox restarts"
# Which openbox set its theme, removed before, and lists the window: the
# restarted one, managing it.
xprop -root -remove _OB_THEME
bounded 20 env HOME="$work" openbox --restart || fail "openbox --restart failed"
managed_again() { xprop -root _OB_THEME | grep -q ' = ' && listed; }
wait_for "the restarted openbox to manage the window" 100 managed_again
# The program has read what the restart did once it answers a copy.
bounded 10 xdotool windowfocus --sync "$window" || fail "could not focus the window"
own_clipboard printf 'before the restart'
wait_for "the program to answer after the restart" 30 typed_is ""
wm_full() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }
full_now() { wm_full && geometry_is 1366x768+0+0; }
windowed_now() { ! wm_full && geometry_is "640x480+*"; }
settled() { full_now || windowed_now; }
wait_for "the window to settle after openbox --restart ($(geometry))" 50 settled
if full_now; then
  refocused_f11
  expect_geometry "640x480+*" "F11 after openbox --restart kept the full screen"
else
  refocused_f11
  expect_geometry 1366x768+0+0 "F11 after openbox --restart gave the window back"
  refocused_f11
  expect_geometry "640x480+*" "F11 again after openbox --restart"
fi
refocused_f11
expect_geometry 1366x768+0+0 "F11 once more after openbox --restart"
refocused_f11
expect_geometry "640x480+*" "F11 last after openbox --restart"
bounded 20 "$close_window" "$window" || fail "could not close the window"
finish_app
[[ $status == 0 ]] || fail "the run with window managers swapped ended with status $status"
stop_x

# --- 4:3 and 5:4 screens with no window manager: in full screen the
# picture takes the screen's width, and what PrintScreen did shows only where
# no picture row is (nowhere at 1024x768, 1280x1024 leaves 32 rows above the
# picture), for as long as the title says it.
# notice_on SCREEN PICTURE-RECT NOTICE-RECT|none
notice_on() {
  local screen=$1 rect=$2 margin=$3 name=notice_$1 taken=0 lit=0 differ
  start_xvfb "${screen}x24"
  home=$work/$name
  mkdir -p "$home/Pictures"
  start_app "$name" "$home"
  press Print
  wait_for "$screen: PrintScreen to write a PNG" 50 saved_one '*'
  mv "$(shots '*')" "$work/$name.png"
  press alt+Return
  expect_geometry "$screen+0+0" "Alt+Enter on a $screen screen"
  expect_sharp shoot_screen "$work/$name.png" "$rect"
  capture_screen "$work/before.png" "$rect" 2>>"$work/import.log"
  press Print
  wait_for "$screen: the title to say what was saved" 30 title_matches '^Kalvendo: saved '
  for ((try = 0; try < 100; try++)); do
    capture_screen "$work/during.png" 2>>"$work/import.log" || fail "$screen: no screenshot"
    # Only a screen taken while the title still says it counts.
    title_matches '^Kalvendo: saved ' || break
    taken=$((taken + 1))
    convert "$work/during.png" -crop "$rect" +repage "$work/picture.png"
    differ=$(compare -metric AE "$work/before.png" "$work/picture.png" null: 2>&1) || true
    # (The blinking cursor may differ: a few pixels.)
    [[ $differ =~ ^[0-9]+$ ]] && ((differ <= 128)) || {
      cp "$work/during.png" "$PWD/kalvendo_window-ACTUAL.png"
      fail "$screen: the notice covers the picture ($differ pixels; see $PWD/kalvendo_window-ACTUAL.png)"
    }
    if [[ $margin != none ]] &&
      [[ $(convert "$work/during.png" -crop "$margin" +repage -format '%[fx:maxima.r>0.9]' info:) == 1 ]]; then
      lit=1
    fi
  done
  ((taken > 0)) || fail "$screen: the notice went before a screenshot of it"
  [[ $margin == none ]] || ((lit)) || fail "$screen: no notice in $margin"
  bounded 20 "$close_window" "$window" || fail "could not close the window"
  finish_app
  [[ $status == 0 ]] || fail "the $screen run ended with status $status"
  stop_x
}
notice_on 1024x768 1024x768+0+0 none
notice_on 1280x1024 1280x960+0+32 1280x32+0+0

# --- A full disk: PrintScreen says why, and leaves no partial file. Where
# the system allows new user namespaces, in the program's own mount of a
# tiny filesystem over ~/Pictures, filled before it starts; and everywhere
# (a container refuses them), with the program's writes failing as on a
# full disk (libfiu).
full_disk() {
  local name=$1
  shift
  start_xvfb 1366x768x24
  home=$work/$name
  mkdir -p "$home/Pictures"
  start_app "$name" "$home" "$@"
  press Print
  wait_for "the title to say the disk is full" 30 \
    title_matches '^Kalvendo: could not save the screenshot: cannot write .*/Pictures/kalvendo-[0-9-]+\.png: no space left$'
  [[ -z $(shots '*') ]] || fail "$name: a failed screenshot left $(shots '*')"
  bounded 20 "$close_window" "$window" || fail "could not close the window"
  finish_app
  stop_x
}
if unshare --map-root-user --mount true 2>/dev/null; then
  full_disk full unshare --map-root-user --mount sh -c \
    'mount -t tmpfs -o size=64k none "$HOME/Pictures" && { head -c 1M /dev/zero >"$HOME/Pictures/filler"; exec "$0"; }'
fi
# fiu-run puts its libraries first in LD_PRELOAD; a sanitizer build needs
# its run-time first, so it goes back in front.
asan_first=()
asan_lib=$(ldd "$kalvendo" | sed -n 's/.*libasan[^ ]* => \([^ ]*\).*/\1/p')
[[ -n $asan_lib ]] && asan_first=(sh -c 'LD_PRELOAD="$0 $LD_PRELOAD" exec "$@"' "$asan_lib")
full_disk full_writes fiu-run -x -c 'enable name=posix/stdio/rw/fwrite,failinfo=28' "${asan_first[@]}"

# --- No window manager (a kiosk): Alt+Enter fills the screen by itself.
start_xvfb 1366x768x24
home=$work/kiosk
mkdir -p "$home/Pictures"
start_app kiosk "$home"
press Print
wait_for "PrintScreen to write a PNG" 50 saved_one '*'
saved=$work/kiosk.png
cp "$(shots '*')" "$saved"
# Made smaller than the picture (only another program can, with no window
# manager), the picture is shrunk by averaging: at 320x240 each window pixel
# is the mean of 2x2 picture pixels, text and lines kept as grey.
bounded 10 xdotool windowsize "$window" 320 240 || fail "could not resize the window"
convert "$saved" -filter box -resize 50% "$work/half.png"
halved() {
  shoot_window "$work/small.png" 2>>"$work/import.log" &&
    [[ $(identify -format '%wx%h' "$work/small.png") == 320x240 ]] || return 1
  # The blinking cursor may differ: a few pixels.
  local differ
  differ=$(compare -metric AE -fuzz 1% "$work/small.png" "$work/half.png" null: 2>&1) || true
  echo "$differ" >"$work/halved.log"
  [[ $differ =~ ^[0-9]+$ ]] && ((differ <= 12))
}
wait_for "the 320x240 window to show the picture averaged 2x2 (halved.log: pixels that differ)" 30 halved
bounded 10 xdotool windowsize "$window" 640 480 || fail "could not resize the window"
expect_geometry 640x480+363+144 "the window made 640x480 again"
# Where something claims to be a window manager but no fullscreen comes,
# SDL believes the window is as large as the screen: the picture must still
# fill the window it really has.
bounded 20 "$pretend_wm" || fail "could not pretend a window manager"
press F11
sleep 0.5
expect_geometry 640x480+363+144 "F11 that nobody carries out"
expect_sharp shoot_window "$saved" 640x480+0+0
press F11
xprop -root -remove _NET_SUPPORTING_WM_CHECK
press alt+Return
expect_geometry 1366x768+0+0 "Alt+Enter in the window"
expect_sharp shoot_screen "$saved" 1024x768+171+0
# In full screen the title is hidden: what PrintScreen did shows in the
# margin for as long as in the title, and neither the picture on the screen
# nor the saved one has any of it.
margin_lit() {
  capture_screen "$work/margin.png" 171x768+0+0 2>>"$work/import.log" &&
    [[ $(convert "$work/margin.png" -format '%[fx:maxima.r>0.9]' info:) == 1 ]]
}
margin_black() {
  capture_screen "$work/margin.png" 171x768+0+0 2>>"$work/import.log" &&
    [[ $(convert "$work/margin.png" -format '%[fx:maxima.r]' info:) == 0 ]]
}
picture_region() { capture_screen "$1" 1024x768+171+0 2>>"$work/import.log"; }
picture_region "$work/before.png"
rm -f "$home"/Pictures/*
press Print
wait_for "the notice in the margin" 30 margin_lit
picture_region "$work/during.png"
differ=$(compare -metric AE "$work/before.png" "$work/during.png" null: 2>&1) || true
# (The blinking cursor may differ: a few pixels.)
[[ $differ =~ ^[0-9]+$ ]] && ((differ <= 64)) || fail "the notice changed the picture ($differ pixels)"
differ=$(compare -metric AE "$(shots '*')" "$saved" null: 2>&1) || true
[[ $differ =~ ^[0-9]+$ ]] && ((differ <= 16)) ||
  fail "the screenshot taken in full screen is not the picture ($differ pixels differ)"
wait_for "the notice to go" 80 margin_black
# A screenshot that cannot be written is said in the title, and nothing else
# changes.
rm -rf "$home"
press Print
wait_for "the title to say the screenshot failed" 30 \
  title_matches '^Kalvendo: could not save the screenshot: .+'
wait_for "the notice to go" 80 margin_black
expect_sharp shoot_screen "$saved" 1024x768+171+0
# The pointer over the window hides on a key and shows again when moved.
pointer_is() { [[ $(bounded 20 "$pointer_shown") == "$1" ]]; }
xdotool mousemove 600 300
wait_for "the pointer to show over the window" 30 pointer_is shown
press shift
wait_for "typing to hide the pointer" 30 pointer_is hidden
xdotool mousemove 610 310
wait_for "moving to show the pointer" 30 pointer_is shown
press alt+Return
expect_geometry "640x480+*" "Alt+Enter in fullscreen"

# --- Another client destroys the window: status 1 and one line why.
bounded 20 "$close_window" --destroy "$window" || fail "could not destroy the window"
finish_app
[[ $status == 1 ]] || fail "after its window was destroyed the program exited with $status"
[[ $(cat "$work/kiosk.err") == "kalvendo: the window was destroyed by another program" ]] ||
  fail "after its window was destroyed the program said: $(cat "$work/kiosk.err")"

# --- The X server dies under the program: status 1 and one line why.
start_app lost "$work"
send_signal KILL "$xvfb_pid"
stop_helper "$xvfb_pid"
xvfb_pid=
finish_app
[[ $status == 1 ]] || fail "after the X server died the program exited with $status"
[[ $(cat "$work/lost.err") == "kalvendo: lost the connection to the window system" ]] ||
  fail "after the X server died the program said: $(cat "$work/lost.err")"

echo "kalvendo_window: all checks passed"
