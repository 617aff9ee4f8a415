#!/bin/bash
# Measures the program in a terminal (tmux, symbols, no window system): the
# CPU and the bytes written per second while it waits at a question, and
# while the end-of-pass prompt blinks at 80x25 and at 400x120, each blink
# beside its anchor: bare_terminal_prompt, which rewrites the prompt in a
# new colour five times a second in a terminal of the same size. All five
# run at once, each in a tmux server of its own, and are measured over the
# same seconds, so a busy machine weighs on all alike; the figures are the
# medians of the rounds. CPU is the time on a core of all the process's
# threads (/proc/PID/task/*/schedstat, nanoseconds), bytes its wchar
# (/proc/PID/io: everything it wrote).
#
# Besides the table it prints one line each that a script can read:
#   terminal-80x25 kalvendo=CPU% anchor=CPU% ratio=R
#   terminal-400x120 kalvendo=CPU% anchor=CPU% ratio=R
#   terminal-400x120-vs-80x25 kalvendo=CPU% anchor=CPU% ratio=R  (the anchor: its own 80x25)
#   terminal-question kalvendo=CPU% written=BYTES/s
#
# usage: bench/measure_terminal.sh [KALVENDO [SECONDS [ROUNDS [BARE]]]]
#        (default build/kalvendo, 20 s, 3 rounds, build/bench/bare_terminal_prompt)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
kalvendo=$(realpath "${1:-$top/build/kalvendo}")
seconds=${2:-20}
rounds=${3:-3}
bare=$(realpath "${4:-$top/build/bench/bare_terminal_prompt}")
source "$top/tests/xvfb_common.sh"
export TERM=xterm-256color
# tmux reads and shows UTF-8 only in a UTF-8 locale.
export LC_ALL=C.UTF-8
[[ -x $kalvendo ]] || fail "no $kalvendo"
[[ -x $bare ]] || fail "no $bare (cmake --build build --target bare_terminal_prompt)"

# What runs, by name: its terminal's size and its program.
names=(question k80x25 b80x25 k400x120 b400x120)
declare -A size=([question]=80x25 [k80x25]=80x25 [b80x25]=80x25 [k400x120]=400x120 [b400x120]=400x120)
declare -A pid tmux_pid

tmx() { tmux -S "$work/$1.sock" "${@:2}"; }
screen_has() { tmx "$1" capture-pane -p | grep -qF -- "$2"; }
prompt_shown() { screen_has "$1" "Press any key to continue or Esc to exit"; }

# start NAME PROGRAM: PROGRAM alone in a tmux server of its own. The pane's
# shell writes its own id and becomes the program, so the id is the
# program's own.
start() {
  rm -f "$work/$1.pid"
  start_tmux "$work/$1.sock"
  tmux_pid[$1]=$helper_pid
  tmx "$1" new-session -d -x "${size[$1]%x*}" -y "${size[$1]#*x}" \
    "echo \$\$ >'$work/$1.pid'; exec env -u DISPLAY -u WAYLAND_DISPLAY '$2'"
  wait_for "$1 to start" 50 grep -qs '^[0-9]' "$work/$1.pid"
  pid[$1]=$(cat "$work/$1.pid")
  remember "${pid[$1]}"
}
stop() {
  stop_helper "${pid[$1]}"
  stop_helper "${tmux_pid[$1]}"
}
# pass NAME: a whole pass typed, up to the blinking prompt.
pass() {
  wait_for "the first question ($1)" 100 screen_has "$1" "Введите год своего рождения:"
  tmx "$1" send-keys -l 1975
  tmx "$1" send-keys Enter
  wait_for "the birthday question ($1)" 100 screen_has "$1" "Введите дату своего рождения"
  tmx "$1" send-keys -l 17/11
  tmx "$1" send-keys Enter
  wait_for "the today question ($1)" 100 screen_has "$1" "[y/n] ?"
  tmx "$1" send-keys -l н
}

cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ ns += $1 } END { printf "%d\n", ns }'; }
written() { awk '/^wchar:/ {print $2}' "/proc/$1/io"; }

declare -A cpu_runs written_runs
for ((round = 1; round <= rounds; round++)); do
  for name in "${names[@]}"; do
    case $name in b*) start "$name" "$bare" ;; *) start "$name" "$kalvendo" ;; esac
  done
  wait_for "the first question" 100 screen_has question "Введите год своего рождения:"
  for name in k80x25 k400x120; do pass "$name"; done
  for name in "${names[@]}"; do
    [[ $name == question ]] || wait_for "the blinking prompt ($name)" 100 prompt_shown "$name"
  done
  sleep 1.5  # past the start-up's and the pass's own work
  declare -A c0 w0
  for name in "${names[@]}"; do
    c0[$name]=$(cpu_ns "${pid[$name]}")
    w0[$name]=$(written "${pid[$name]}")
  done
  sleep "$seconds"
  for name in "${names[@]}"; do
    cpu_runs[$name]+=" $(awk -v c="$(($(cpu_ns "${pid[$name]}") - c0[$name]))" -v s="$seconds" \
      'BEGIN { printf "%.4f", 100 * c / 1e9 / s }')"
    written_runs[$name]+=" $((($(written "${pid[$name]}") - w0[$name]) / seconds))"
  done
  for name in "${names[@]}"; do stop "$name"; done
  echo "round $round: CPU %:$(for n in "${names[@]}"; do printf ' %s %s' "$n" "${cpu_runs[$n]##* }"; done)" >&2
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
declare -A cpu written_per_s
for name in "${names[@]}"; do
  cpu[$name]=$(median "${cpu_runs[$name]}")
  written_per_s[$name]=$(median "${written_runs[$name]}")
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

echo "Medians of $rounds rounds of $seconds s, all measured at once; CPU in % of a core"
printf '%-34s CPU %.3f%%, %s bytes/s written\n' "waiting at the year question, 80x25" \
  "${cpu[question]}" "${written_per_s[question]}"
for s in 80x25 400x120; do
  printf '%-34s CPU %.3f%% (%s bytes/s); bare %.3f%% (%s bytes/s); ratio %s\n' \
    "blinking prompt, $s" "${cpu[k$s]}" "${written_per_s[k$s]}" "${cpu[b$s]}" \
    "${written_per_s[b$s]}" "$(ratio "${cpu[k$s]}" "${cpu[b$s]}")"
done
printf '%-34s ratio %s\n' "Kalvendo 400x120 against 80x25" "$(ratio "${cpu[k400x120]}" "${cpu[k80x25]}")"
for s in 80x25 400x120; do
  echo "terminal-$s kalvendo=${cpu[k$s]} anchor=${cpu[b$s]} ratio=$(ratio "${cpu[k$s]}" "${cpu[b$s]}")"
done
echo "terminal-400x120-vs-80x25 kalvendo=${cpu[k400x120]} anchor=${cpu[k80x25]}" \
  "ratio=$(ratio "${cpu[k400x120]}" "${cpu[k80x25]}")"
echo "terminal-question kalvendo=${cpu[question]} written=${written_per_s[question]}"
