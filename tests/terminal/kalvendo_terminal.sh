#!/bin/bash
# The real program in a terminal with no window system, as over SSH: tmux
# (on a private socket) is the terminal. A whole pass typed as bytes, the
# screen read back as text and colours and compared with the reviewed golden
# text; every way out (Esc, Ctrl+C, SIGTERM, SIGHUP) ending with its status
# and the terminal given back (its modes as before, the alternate screen
# left, the cursor shown); a terminal too small asking to be enlarged and
# redrawing with the typed answer kept when it is; and a pass in English.
#
# The pass types its date, so nothing depends on today's (and no clock is
# faked: faketime's preloading would not mix with the sanitizer builds).
#
# usage: kalvendo_terminal.sh KALVENDO GOLDEN_DIR
set -euo pipefail

kalvendo=$1
golden_dir=$2

source "$(dirname "$0")/../xvfb_common.sh"

# Each program gets a tmux server of its own, on a private socket.
socket=
tmux_pid=
tmx() { tmux -S "$socket" "$@"; }

require_tools tmux stty
export TERM=xterm-256color
# tmux reads and shows UTF-8 only in a UTF-8 locale.
export LC_ALL=C.UTF-8

# new_server NAME: a tmux server of its own for the next session, a helper
# that ends with the script (a session made with no server running would
# start a server of its own in the background, which outlives the script);
# the last one ends.
new_server() {
  if [[ -n $tmux_pid ]]; then stop_helper "$tmux_pid"; fi
  socket=$work/$1.sock
  start_tmux "$socket"
  tmux_pid=$helper_pid
}

# start_app NAME COLUMNS ROWS [SHELL-PREFIX [ARGUMENTS]]: the program in a
# new tmux window.
start_app() {
  local name=$1
  new_server "$name"
  # The pane's shell keeps the terminal's modes before and after the
  # program and its status, then stays a while, so the terminal can be
  # looked at as the program left it: as long as there is a terminal, and
  # with SIGHUP back, so that it goes with its tmux server.
  tmx new-session -d -x "$2" -y "$3" -s "$name" \
    "${4:-}stty -g >'$work/$name.before'; env -u DISPLAY -u WAYLAND_DISPLAY \
     '$kalvendo' ${5:-} 2>'$work/$name.err'; s=\$?; stty -g >'$work/$name.after'; echo \$s >'$work/$name.status'; trap - HUP; [ -t 0 ] && exec sleep 60"
  local shell_pid
  shell_pid=$(tmx display -p -t "$name" '#{pane_pid}')
  wait_for "the program to start" 50 program_started "$shell_pid"
}
# The program is the pane shell's child (or further down, under a wrapper).
program_started() {
  local pid=$1
  while [[ -n $pid && $(cat "/proc/$pid/comm" 2>/dev/null) != "$(basename "$kalvendo" | cut -c1-15)" ]]; do
    pid=$(awk -v parent="$pid" '$4 == parent { print $1; exit }' /proc/[0-9]*/stat 2>/dev/null)
  done
  [[ -n $pid ]] || return 1
  set_app_pid "$pid"
}

screen_text() { tmx capture-pane -p -t "$1"; }
screen_has() { screen_text "$1" | grep -qF -- "$2"; }
wait_screen() { wait_for "\"$2\" on the screen of $1" 100 screen_has "$1" "$2"; }
ended() { [[ -s $work/$1.status ]]; }

# finish_app NAME STATUS: the program ends with STATUS and the terminal is
# as it was before.
finish_app() {
  local name=$1 want=$2
  wait_for "$name to exit" 100 ended "$name"
  local status
  status=$(cat "$work/$name.status")
  [[ $status == "$want" ]] || fail "$name: exit status $status, expected $want"
  cmp -s "$work/$name.before" "$work/$name.after" ||
    fail "$name: terminal modes not restored: $(cat "$work/$name.after") instead of $(cat "$work/$name.before")"
  [[ $(tmx display -p -t "$name" '#{alternate_on}') == 0 ]] || fail "$name: still on the alternate screen"
  [[ $(tmx display -p -t "$name" '#{cursor_flag}') == 1 ]] || fail "$name: cursor left hidden"
}

type_bytes() { tmx send-keys -t "$1" -l -- "$2"; }
press() { tmx send-keys -t "$1" "$2"; }

# type_pass NAME: a whole pass, no to today with the Russian letter т, then
# the date typed; returns at the blinking prompt.
type_pass() {
  wait_screen "$1" "Введите год своего рождения:"
  type_bytes "$1" "1975"
  press "$1" Enter
  wait_screen "$1" "Введите дату своего рождения [день/месяц]:"
  type_bytes "$1" "17/11"
  press "$1" Enter
  wait_screen "$1" "[y/n] ?"
  type_bytes "$1" "т"
  wait_screen "$1" "Дата [день/месяц]:"
  type_bytes "$1" "1/1"
  press "$1" Enter
  wait_screen "$1" "Год:"
  type_bytes "$1" "2000"
  press "$1" Enter
  wait_screen "$1" "Press any key to continue or Esc to exit"
}

# --- A whole pass at 80x25.
start_app pass 80 25
wait_screen pass "Введите год своего рождения:"
[[ $(tmx display -p -t pass '#{alternate_on}') == 1 ]] || fail "pass: the alternate screen is not used"
[[ $(stty -a <"/proc/$app_pid/fd/0") == *-echo* ]] || fail "pass: the terminal still echoes"
type_pass pass
sleep 0.5  # one more blink, so the screen is the settled one
screen_text pass >"$work/pass.txt"
if ! cmp -s "$work/pass.txt" "$golden_dir/pass_typed.txt"; then
  cp "$work/pass.txt" "$PWD/pass_typed-ACTUAL.txt"
  diff "$golden_dir/pass_typed.txt" "$work/pass.txt" >&2 || true
  fail "the screen differs from $golden_dir/pass_typed.txt; wrote $PWD/pass_typed-ACTUAL.txt"
fi
rm -f "$PWD/pass_typed-ACTUAL.txt"

# The report in its colours: the count in light grey, the three cycles in
# light red, light green and light blue (SGR 91, 92, 94).
tmx capture-pane -p -e -t pass >"$work/pass.ansi"
# colours FIRST LAST: each character of rows FIRST..LAST with the colour it
# is shown in, as "fg bg char" lines (SGR numbers; the colours carry over
# from row to row as in the terminal).
colours() {
  perl -CSD -ne 'BEGIN { $fg = 39; $bg = 49 }
    my $row = $.;
    while (/\G(?:\e\[([0-9;]*)m|(.))/gc) {
      if (defined $1) {
        for my $p (split /;/, $1 eq "" ? "0" : $1) {
          if ($p == 0) { $fg = 39; $bg = 49 }
          elsif (($p >= 30 && $p <= 39) || ($p >= 90 && $p <= 97)) { $fg = $p }
          elsif (($p >= 40 && $p <= 49) || ($p >= 100 && $p <= 107)) { $bg = $p }
        }
      } elsif ($row >= '"$1"' && $row <= '"$2"') { print "$fg $bg $2\n" }
    }' "$work/pass.ansi"
}
# in_colour FIRST LAST SGR TEXT: TEXT is shown in foreground SGR in the rows.
in_colour() {
  colours "$1" "$2" | awk -v fg="$3" '$1 == fg { printf "%s", $3 } $1 != fg { printf " " }' |
    grep -qF -- "$4" || fail "no \"$4\" in colour $3 in rows $1..$2"
}
in_colour 7 7 37 "8811"
in_colour 9 9 91 "физический"
in_colour 10 10 92 "эмоциональный"
in_colour 11 11 94 "интеллектуальный"
# The chart below: symbols in the three curves' colours and the axis's
# white (as foreground or background), the dates as text in white and the
# target date in yellow.
for colour in 91 92 94 97; do
  colours 12 23 | awk -v c="$colour" '($1 == c || $2 == c + 10) && $3 ~ /[^ -~]/' | grep -q . ||
    fail "no symbols in colour $colour in the chart region"
done
# No cell shows the terminal's own background: blanks are the picture's black.
colours 1 25 | awk '$2 == 49 { bad++ } END { exit bad > 0 }' ||
  fail "cells on the terminal's default background: $(colours 1 25 | awk '$2 == 49' | head -3)"
in_colour 12 23 97 "20/12/1999"
in_colour 12 23 93 "1/1/2000"

press pass Escape
finish_app pass 0
# Choosing the terminal left no trace of the window library's probing.
[[ ! -s $work/pass.err ]] || fail "pass: wrote to standard error: $(cat "$work/pass.err")"

# --- Mouse reporting an earlier program left on (normal, any motion, SGR
# form) is switched off: a click would otherwise come in as bytes.
start_app mouse 80 25 "printf '\\033[?1000h\\033[?1003h\\033[?1006h'; "
wait_screen mouse "Введите год своего рождения:"
[[ $(tmx display -p -t mouse '#{mouse_any_flag}#{mouse_all_flag}#{mouse_sgr_flag}') == 000 ]] ||
  fail "mouse: reporting left on: $(tmx display -p -t mouse 'any #{mouse_any_flag} all #{mouse_all_flag} sgr #{mouse_sgr_flag}')"
# Mouse reports that come all the same (X10's press, SGR's) are no text,
# and a paste holding its own end mark and a Ctrl+C is pasted text to its
# last mark: the program goes on, and the Ctrl+C typed after it ends it.
tmx send-keys -t mouse -H 1b 5b 4d 20 21 21
tmx send-keys -t mouse -H 1b 5b 3c 30 3b 31 30 3b 35 4d
type_bytes mouse "19"
wait_screen mouse "Введите год своего рождения: 19"
year_line() { screen_text mouse | grep "Введите год" | sed 's/ *$//'; }
[[ $(year_line) == "Введите год своего рождения: 19" ]] || fail "mouse: reports typed as text: $(year_line)"
tmx set-buffer -b paste "$(printf '75\033[201~\003')"
tmx paste-buffer -p -b paste -t mouse
wait_screen mouse "Введите год своего рождения: 1975[201~"
# A key after it is still read: the program did not take the Ctrl+C.
press mouse BSpace
wait_for "Backspace after the paste" 100 eval '[[ $(year_line) == "Введите год своего рождения: 1975[201" ]]'
ended mouse && fail "mouse: the pasted Ctrl+C ended the program"
press mouse C-c
finish_app mouse 255

# --- In English (--lang en): the questions and the report.
start_app english 80 25 "" "--lang en"
wait_screen english "Enter your year of birth:"
# A slip put right with Backspace: the year read is 1975.
type_bytes english "19756"
wait_screen english "Enter your year of birth: 19756"
press english BSpace
press english Enter
wait_screen english "Enter your birthday [day/month]:"
type_bytes english "17/11"
press english Enter
wait_screen english "Calculate for today's date [y/n]?"
type_bytes english "n"
wait_screen english "Date [day/month]:"
type_bytes english "1/1"
press english Enter
wait_screen english "Year:"
type_bytes english "2000"
press english Enter
for line in "8811 days since birth" "Your biorhythms on 1/1/2000:" "- physical high" "- emotional low" \
  "- intellectual high" "Press any key to continue or Esc to exit"; do
  wait_screen english "$line"
done
press english Escape
finish_app english 0

# --- On the Linux console (a font of a few hundred glyphs) the chart is
# drawn with full and half blocks only.
start_app console 80 25 "export TERM=linux; "
type_pass console
symbols=$(screen_text console | sed -n '12,23p' | grep -o '[^ -~]' | sort -u | tr -d '\n')
[[ -n $symbols && -z ${symbols//[▀▄█▌▐]/} ]] || fail "console: symbols other than blocks in the chart: $symbols"
press console Escape
finish_app console 0

# --- Every way out gives the terminal back.
start_app ctrl_c 80 25
wait_screen ctrl_c "Введите год своего рождения:"
type_bytes ctrl_c "19"
press ctrl_c C-c
finish_app ctrl_c 255

# The signals the program takes as its quit, and ones that end it at once
# (no core file written here), the last five only a timer or a limit sends.
for signal in TERM HUP INT QUIT USR1 ABRT USR2 ALRM VTALRM XCPU XFSZ; do
  start_app "sig$signal" 80 25 "ulimit -c 0; "
  wait_screen "sig$signal" "Введите год своего рождения:"
  send_signal "$signal" "$app_pid"
  finish_app "sig$signal" $((128 + $(kill -l "$signal")))
done

# --- Job control under an interactive shell: Ctrl+Z and SIGTSTP give the
# shell its terminal back; fg brings raw mode and the whole screen back.
new_server jobs
tmx new-session -d -x 80 -y 25 -s jobs "env -u DISPLAY -u WAYLAND_DISPLAY PS1='$ ' bash --norc --noprofile -i"
wait_screen jobs '$'
type_bytes jobs "'$kalvendo' 2>'$work/jobs.err'"
press jobs Enter
wait_for "the program to start" 50 program_started "$(tmx display -p -t jobs '#{pane_pid}')"
wait_screen jobs "Введите год своего рождения:"
type_bytes jobs "19"
sleep 0.2
# stopped NAME: the program is stopped and the shell has its screen back,
# with the cursor shown.
stopped() {
  grep -q '^State:[[:space:]]*T' "/proc/$app_pid/status" &&
    [[ $(tmx display -p -t "$1" '#{alternate_on}') == 0 && $(tmx display -p -t "$1" '#{cursor_flag}') == 1 ]]
}
back() {
  [[ $(tmx display -p -t "$1" '#{alternate_on}') == 1 ]] && screen_has "$1" "Введите год своего рождения: 19" &&
    [[ $(stty -a <"/proc/$app_pid/fd/0") == *-echo* ]]
}
for stop in "press jobs C-z" "kill -TSTP $app_pid"; do
  $stop
  wait_for "the program to stop ($stop)" 50 stopped jobs
  type_bytes jobs "fg"
  press jobs Enter
  wait_for "the screen to come back ($stop)" 50 back jobs
done
press jobs C-l  # a redraw, not a key: the answer goes on
type_bytes jobs "75"
press jobs Enter
wait_screen jobs "Введите дату своего рождения [день/месяц]:"
type_bytes jobs "17/11"
press jobs Enter
wait_screen jobs "[y/n] ?"
type_bytes jobs "н"
wait_screen jobs "Press any key to continue or Esc to exit"
press jobs Escape
wait_for "the program to end" 50 process_exited "$app_pid"
type_bytes jobs 'echo "status=$?"'
press jobs Enter
wait_screen jobs "status=0"
[[ $(tmx display -p -t jobs '#{alternate_on}') == 0 ]] || fail "jobs: still on the alternate screen"

# --- Standard output redirected: the screen cannot be shown, and the
# person at the keyboard is told why.
new_server redirected
tmx new-session -d -x 80 -y 25 -s redirected \
  "env -u DISPLAY -u WAYLAND_DISPLAY '$kalvendo' >'$work/redirected.out' 2>'$work/redirected.err'; exec sleep 60"
said_why() { grep -q "standard output is not a terminal" "$work/redirected.err"; }
wait_for "the reason on standard error" 50 said_why
grep -q "Graphics error:" "$work/redirected.out" || fail "redirected: the questions did not go to standard output"

# --- A big terminal: the screen in its middle. A tiny one: the request to
# enlarge it fitted in.
start_app big 200 60
wait_screen big "Введите год своего рождения:"
screen_text big | grep "Введите год" | grep -q '^ \{20,\}Введите' || fail "big: the screen is not in the middle across"
screen_text big | head -n 3 | grep -q . && fail "big: the screen is not in the middle down"
start_app tiny 10 3
wait_screen tiny "needed"
screen_text tiny | grep -q "80x" || fail "tiny: the request lost its size: $(screen_text tiny)"
tmx resize-window -t tiny -x 80 -y 25
wait_screen tiny "Введите год своего рождения:"

# --- A terminal that cannot place its cursor: one line saying so, then the
# questions as text.
start_app dumb 80 25 "export TERM=dumb; "
wait_screen dumb "cannot place its cursor"
[[ $(tmx display -p -t dumb '#{alternate_on}') == 0 ]] || fail "dumb: drew on the alternate screen"

# --- The terminal closing (its window killed) ends the program, even one
# that ignores SIGHUP (as under nohup) and sees only its input end.
start_app closed 80 25 "trap '' HUP; "
wait_screen closed "Введите год своего рождения:"
tmx kill-window -t closed
wait_for "the program to end with its terminal" 50 process_exited "$app_pid"

# --- Too small: a request to enlarge; larger again, the screen comes back
# with what was typed.
start_app small 60 20
wait_screen small "Please make the terminal at least 80x"
type_bytes small "1975"
press small Enter
type_bytes small "17"
tmx resize-window -t small -x 80 -y 25
wait_screen small "Введите дату своего рождения [день/месяц]: 17"
screen_has small "Введите год своего рождения: 1975" || fail "small: the typed year was lost"
press small Escape  # erases the line at the question: still running
sleep 0.2
ended small && fail "small: Esc at a question ended the program"
send_signal TERM "$app_pid"
finish_app small 143

echo "PASS: terminal pass, golden text, colours, ways out, job control, redirected, dumb, resize"
