#!/bin/bash
# The real program in a Wayland session, under a headless sway (software
# rendering, run as an unprivileged user, in a runtime directory of the
# test's own): with no X server at all the window opens natively, named by
# its desktop entry, shows a pass typed with wtype pixel for pixel, saves its
# Ctrl+F5 screenshot as --png draws that pass and ends on Esc with 0; with
# Xwayland there and the Wayland socket dead, the window is an X11 one and
# does the same. And whenever
# Wayland cannot be used (a socket nobody listens on, a compositor that
# never answers or hangs up at once, one whose windows cannot be drawn in),
# the program comes up in the terminal instead, and says why where there is
# no terminal either.
#
# usage: kalvendo_wayland.sh KALVENDO SHARP_COMPARE
set -euo pipefail

kalvendo=$1
sharp_compare=$2

source "$(dirname "$0")/../xvfb_common.sh"

require_tools sway swaymsg wtype grim xdotool tmux python3 timeout

today='2026-12-22 10:00:00'
# The desktop entry's id, which docks match the window's app id with.
app_id=org.example.kalvendo
[[ -f $(dirname "$0")/../../packaging/$app_id.desktop ]] || fail "no desktop entry $app_id.desktop"
# sway's own directory, which its user must reach through ours.
chmod 711 "$work"
sway_dir=$work/sway
# sway and the program in its session run as an unprivileged user (Xwayland
# lets in only its own user). (Options of setpriv, which start_helper runs
# every helper through.)
as_sway_user=()
if [[ $(id -u) == 0 ]]; then as_sway_user=(--reuid 65534 --regid 65534 --clear-groups); fi
# exec_as_user COMMAND... &: becomes COMMAND as that user (so $! is its id).
exec_as_user() {
  if ((${#as_sway_user[@]} > 0)); then exec setpriv "${as_sway_user[@]}" "$@"; fi
  exec "$@"
}

# start_sway NAME XWAYLAND: a headless sway with an output of 1280x1024,
# the program's window floating at its own size, no borders; sets
# WAYLAND_DISPLAY, sway_ipc, sway_pid, and DISPLAY when XWAYLAND is enable.
start_sway() {
  local name=$1 xwayland=$2
  rm -rf "$sway_dir"
  mkdir -m 700 -p "$sway_dir/runtime"
  cat >"$sway_dir/config" <<EOF
xwayland $xwayland
output HEADLESS-1 resolution 1280x1024
default_border none
for_window [app_id="$app_id"] floating enable
for_window [shell="xwayland"] floating enable
exec sh -c 'echo "\${DISPLAY:-}" >"$sway_dir/ready.tmp" && mv "$sway_dir/ready.tmp" "$sway_dir/ready"'
EOF
  ((${#as_sway_user[@]} == 0)) || chown -R 65534:65534 "$sway_dir"
  start_helper "sway-$name" "${as_sway_user[@]}" env -i PATH="$PATH" HOME="$sway_dir" \
    XDG_RUNTIME_DIR="$sway_dir/runtime" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 timeout 300 sway -c "$sway_dir/config"
  sway_pid=$helper_pid
  wait_for "sway to start" 150 test -e "$sway_dir/ready"
  local socket
  for socket in "$sway_dir"/runtime/wayland-*; do
    [[ -S $socket ]] && WAYLAND_DISPLAY=$(basename "$socket")
  done
  sway_ipc=$(compgen -G "$sway_dir/runtime/sway-ipc.*.sock" | head -n 1) || fail "sway made no IPC socket"
  export WAYLAND_DISPLAY XDG_RUNTIME_DIR=$sway_dir/runtime
  unset DISPLAY
  if [[ $xwayland == enable ]]; then
    DISPLAY=$(cat "$sway_dir/ready")
    [[ -n $DISPLAY ]] || fail "sway gave no DISPLAY for Xwayland"
    export DISPLAY
  fi
}

stop_sway() {
  if [[ -n $app_pid ]]; then stop_helper "$app_pid"; fi
  stop_helper "$sway_pid"
  app_pid= sway_pid=
}

# window_info: the program's window in sway's tree as "SHELL APP-ID
# WxH+X+Y", or nothing while there is none or it does not have the focus
# (keys typed before then go nowhere).
window_info() {
  timeout 10 swaymsg -s "$sway_ipc" -t get_tree >"$work/tree.json" 2>/dev/null || return 0
  python3 -c '
import json, sys
def walk(node):
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield child
        yield from walk(child)
for node in walk(json.load(sys.stdin)):
    if "shell" in node:
        print("a window:", node.get("shell"), node.get("app_id"), node.get("window_properties"),
              "pid", node.get("pid"), "visible", node.get("visible"), "focused", node.get("focused"),
              file=sys.stderr)
    if node.get("pid") == int(sys.argv[1]) and node.get("visible") and node.get("focused"):
        r = node["rect"]
        app = node.get("app_id") or (node.get("window_properties") or {}).get("class")
        print(node.get("shell"), app, "%dx%d+%d+%d" % (r["width"], r["height"], r["x"], r["y"]))
        break
' "$app_pid" <"$work/tree.json" 2>"$work/windows.log"
}
has_window() { [[ -n $(window_info) ]]; }
saved() { compgen -G "$home/Pictures/kalvendo-*.png" >/dev/null; }

# type_keys WTYPE-ARGUMENTS...: keys for the native window. Each wtype is a
# keyboard of its own. SDL 2.26 crashes on a key that comes before it knows
# the keyboard's layout, which it learns from a modifier event only: from the
# first keyboard the session gets when a key is held as the window meets it,
# and from any keyboard it met before it had the keyboard's keymap. So a
# keyboard that holds no key (a helper) comes once the window has the focus,
# and each wtype starts with a modifier.
type_keys() { timeout 20 wtype -M shift -m shift "$@" || fail "wtype could not type $*"; }
has_keyboard() {
  timeout 10 swaymsg -s "$sway_ipc" -t get_inputs 2>/dev/null | grep -q '"type": "keyboard"'
}
first_keyboard() {
  start_helper keyboard timeout 120 wtype -M shift -m shift -s 110000 -k F24
  wait_for "a keyboard in the session" 100 has_keyboard
}
# x_keys XDOTOOL-ARGUMENTS...: keys for an X11 window, where wtype's keys
# mostly go astray: each wtype gives Xwayland a keymap of its own, which its
# X clients learn of only after the keys typed with it.
x_keys() { timeout 20 setpriv "${as_sway_user[@]}" xdotool "$@" || fail "xdotool could not type $*"; }

# shows_sharp PICTURE: the window's place on the output shows the picture
# pixel for pixel (the prompt may blink).
shows_sharp() {
  local rect=${info##* } size place
  size=${rect%%+*} place=${rect#*+}
  timeout 10 grim -g "${place/+/,} $size" "$work/shot.png" 2>>"$work/grim.log" &&
    "$sharp_compare" "$work/shot.png" "$1" --prompt-shape-only >"$work/sharp.out" 2>"$work/sharp.log" &&
    [[ $(cat "$work/sharp.out") == "$size+0+0" ]]
}

# The pass as --report --png draws it, on the same day.
home=$work/home
mkdir -p "$home/Pictures"
((${#as_sway_user[@]} == 0)) || chown -R 65534:65534 "$home"
LD_PRELOAD="$(faketime_library)" FAKETIME="@$today" timeout 30 \
  "$kalvendo" --report 1975-11-17 --png "$work/pass.png" </dev/null >"$work/png.log" 2>&1 ||
  fail "--png did not draw the pass"

# A socket file nobody listens on, as a killed compositor leaves it.
mkdir -m 755 "$work/dead"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' \
  "$work/dead/wayland-refused"
chmod 777 "$work/dead/wayland-refused"

# --- A pass in a window: through Xwayland where the Wayland socket is dead
# (SDL would take Wayland first where both are there), and natively where
# there is no X server.
for entry in "xwayland enable xwayland .*" "native disable xdg_shell $app_id"; do
  read -r name xwayland shell id <<<"$entry"
  start_sway "$name" "$xwayland"
  rm -f "$home"/Pictures/*
  wayland=()
  [[ $name == xwayland ]] && wayland=(XDG_RUNTIME_DIR="$work/dead" WAYLAND_DISPLAY=wayland-refused)
  exec_as_user env --default-signal=INT,TERM,HUP -u SDL_VIDEODRIVER -u XDG_CONFIG_HOME HOME="$home" "${wayland[@]}" \
    LD_PRELOAD="$(faketime_library)" FAKETIME="@$today" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$kalvendo" </dev/null >"$work/$name.log" 2>"$work/$name.err" &
  set_app_pid "$!"
  wait_for "$name: a window of the program's" 100 has_window
  info=$(window_info)
  [[ $info =~ ^$shell\ $id\ 640x480\+ ]] || fail "$name: the window is $info, not $shell $id 640x480"
  if [[ $name == xwayland ]]; then
    x_keys type 1975
    x_keys key Return
    x_keys type 17/11
    x_keys key Return Cyrillic_en
  else
    first_keyboard
    type_keys 1975 -k Return 17/11 -k Return н
  fi
  shown() { shows_sharp "$work/pass.png" || { cp "$work/shot.png" "$PWD/kalvendo_wayland-ACTUAL.png"; false; }; }
  wait_for "$name: the pass shown sharply (sharp.log; see $PWD/kalvendo_wayland-ACTUAL.png)" 100 shown
  if [[ $name == xwayland ]]; then x_keys key ctrl+F5; else type_keys -M ctrl -k F5 -m ctrl; fi
  wait_for "$name: Ctrl+F5 to save the screen" 100 saved
  shot=$(compgen -G "$home/Pictures/kalvendo-*.png")
  "$sharp_compare" "$shot" "$work/pass.png" --prompt-shape-only >"$work/sharp.out" 2>"$work/sharp.log" ||
    fail "$name: the Ctrl+F5 screenshot is not the pass --png draws"
  [[ $(cat "$work/sharp.out") == 640x480+0+0 ]] || fail "$name: the screenshot is $(cat "$work/sharp.out")"
  if [[ $name == xwayland ]]; then x_keys key Escape; else type_keys -k Escape; fi
  wait_exit "$app_pid"
  app_pid=
  [[ $status == 0 ]] || fail "$name: Esc ended the program with status $status"
  # (Kept for the cases below, where it is alive but cannot be drawn in.)
  [[ $name == native ]] && break
  stop_sway
done

# --- Wayland that cannot be used: the terminal instead.
# listen NAME MODE: a compositor at $work/runtime/NAME that takes clients
# and never answers (silent) or hangs up on them at once (hangup); the
# socket is there once it listens.
listen() {
  start_helper "listen-$2" timeout 120 python3 -c '
import os, socket, sys
path, mode = sys.argv[1:]
server = socket.socket(socket.AF_UNIX)
server.bind(path + ".new")
server.listen()
os.rename(path + ".new", path)
clients = []
while True:
    client, _ = server.accept()
    if mode == "hangup":
        client.close()
    else:
        clients.append(client)
' "$work/runtime/$1" "$2"
  wait_for "the $2 listener" 50 test -S "$work/runtime/$1"
}
listen wayland-silent silent
listen wayland-hangup hangup
tmux_socket=$work/tmux.sock
start_tmux "$tmux_socket"
export LC_ALL=C.UTF-8 TERM=xterm-256color
screen_has() { tmux -S "$tmux_socket" capture-pane -p -t "$1" | grep -qF -- "$2"; }
# (name, runtime directory, WAYLAND_DISPLAY, more of the environment, what
# the program says without a terminal)
cases=(
  "refused|$work/dead|wayland-refused||cannot use WAYLAND_DISPLAY=wayland-refused: connection refused"
  "silent|$work/runtime|wayland-silent||cannot use WAYLAND_DISPLAY=wayland-silent: the compositor did not answer within 3 s"
  "hangup|$work/runtime|wayland-hangup||cannot use WAYLAND_DISPLAY=wayland-hangup: the compositor hung up"
  "no-gl|$XDG_RUNTIME_DIR|$WAYLAND_DISPLAY|__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent|cannot open a window with SDL's \"wayland\" video driver: EGL not initialized"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name runtime display more says <<<"$entry"
  environment=(-u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$display" HOME="$home" $more)
  # Without a terminal: the reason, and the program goes on in text mode,
  # which ends at once on the input's end.
  status=0
  timeout 30 env "${environment[@]}" "$kalvendo" </dev/null >"$work/$name.out" 2>&1 || status=$?
  ((status != 124)) || fail "$name: without a terminal the program still ran after 30 s"
  grep -qF -- "$says" "$work/$name.out" ||
    fail "$name: without a terminal the program did not say \"$says\": $(head -n 3 "$work/$name.out")"
  # In a terminal: the program's first question there.
  tmux -S "$tmux_socket" new-session -d -x 80 -y 25 -s "$name" \
    "exec env $(printf '%q ' "${environment[@]}") '$kalvendo' 2>'$work/$name.err'"
  set_app_pid "$(tmux -S "$tmux_socket" display -p -t "$name" '#{pane_pid}')"
  wait_for "$name: the program's question in the terminal" 100 \
    screen_has "$name" "Введите год своего рождения:"
  stop_helper "$app_pid"
  app_pid=
done

echo "kalvendo_wayland: all checks passed"
