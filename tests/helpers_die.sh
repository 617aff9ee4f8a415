#!/bin/bash
# A test stopped from outside (ctest's timeout, a person's Ctrl+C, a kill)
# takes everything it started with it: its X server, window manager and tmux
# server end, and nothing of it keeps its caller's output open, so the caller
# sees the end at once instead of waiting for ever. Each case runs a test
# script with its output on a pipe, holds it at a point where its helpers run
# (one of its tools waits there until the case has sent its signal, so how
# far a busy machine lets the script get meanwhile never matters), signals
# the script (or its whole job), then expects the pipe closed and no process
# of that run left soon after (a tool the script waits on ends at its own
# time limit, 20 s; a hang is for ever).
# A tool the script runs (xdotool, a capture) goes with it too, however it
# ends. Last, the terminal test runs to its end and must leave nothing running.
#
# usage: helpers_die.sh KALVENDO SHARP_COMPARE CLOSE_WINDOW POINTER_SHOWN
#                       PRETEND_WM GOLDEN_DIR TERMINAL_GOLDEN_DIR
set -euo pipefail

tests=$(cd "$(dirname "$0")" && pwd)
window_args=("${@:1:6}")
terminal_args=("$1" "$7")

source "$tests/xvfb_common.sh"
require_tools setsid

# Every process of a run carries its mark in its environment, so it can be
# found after its parent is gone.
mark_prefix=kalvendo-helpers-die-$$
# marked PATTERN: "pid name" of each process whose mark matches PATTERN.
# (One grep over all of them: on a loaded machine a grep per process takes
# so long that a helper living a second or two is missed.)
marked() {
  local environ pid
  while read -r environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null)"
  done < <(grep -lzx "KALVENDO_TEST_MARK=$1" /proc/[0-9]*/environ 2>/dev/null)
  return 0
}
# Whatever a failed case left behind is ended here, by its id.
on_cleanup() {
  local pid try
  while read -r pid _; do kill -KILL "$pid" 2>/dev/null || true; done < <(marked "$mark_prefix-.*")
  for ((try = 0; try < 100; try++)); do
    [[ -z $(marked "$mark_prefix-.*") ]] && break
    sleep 0.1
  done
  remove_new_clock_files
}

# run_SCRIPT: becomes that script (so $! is its pid) with the run's mark and
# scratch directory, in a process group of its own as a person's shell
# starts it (and with SIGINT not ignored, as a script's background job
# would have it).
in_run() {
  exec setsid env --default-signal=INT,TERM,HUP TMPDIR="$dir" KALVENDO_TEST_MARK="$mark" "$@"
}
# hold_at TOOL CONDITION: the run's TOOL, once CONDITION (bash, over the
# tool's arguments) holds, says so in $dir/held and waits there until the
# case has sent its signal ($dir/released), then does its work; its caller
# gone, or 60 s later, it ends. Sets hold_path, the PATH that has it.
hold_at() {
  local real
  real=$(type -P "$1") || fail "$1 is missing"
  mkdir -p "$dir/hold"
  cat >"$dir/hold/$1" <<EOF
#!/bin/bash
if [[ ! -e $dir/released ]] && { $2; }; then
  parent=\$PPID
  : >$dir/held
  for ((try = 0; try < 600; try++)); do
    [[ -e $dir/released ]] && break
    read -r _ _ _ ppid _ </proc/\$\$/stat
    [[ \$ppid == "\$parent" ]] || exit 1
    sleep 0.1
  done
fi
exec $real "\$@"
EOF
  chmod +x "$dir/hold/$1"
  hold_path=$dir/hold:$PATH
}
# The window test is held at its first X tool once its window manager has
# started (with the X server and the program running).
run_window() {
  hold_at xdotool "compgen -G '$dir/*/openbox-ready' >/dev/null"
  in_run env PATH="$hold_path" bash "$tests/sdl/kalvendo_window.sh" "${window_args[@]}"
}
# The same with an X tool that hangs and ignores INT and TERM, as a capture
# waiting on a server that holds a grab does: it must go with the test too.
run_window_stuck() {
  mkdir "$dir/stuck"
  printf '%s\n' '#!/bin/bash' "trap '' INT TERM HUP" ": >$dir/held" 'while :; do sleep 0.2; done' \
    >"$dir/stuck/xdotool"
  chmod +x "$dir/stuck/xdotool"
  in_run env PATH="$dir/stuck:$PATH" bash "$tests/sdl/kalvendo_window.sh" "${window_args[@]}"
}
# The terminal test is held when it first reads the screen (its tmux server
# and the program running).
run_terminal() {
  hold_at tmux '[[ " $* " == *" capture-pane "* ]]'
  in_run env PATH="$hold_path" bash "$tests/terminal/kalvendo_terminal.sh" "${terminal_args[@]}"
}

# A run killed outright cannot remove what libfaketime kept for its
# program, nor can a program that the lost window system ends at once: what
# a case left in /dev/shm is removed after it, once no process of it is
# left. (The ids already there before the case are listed in clock-ids.)
clock_ids() { { compgen -G '/dev/shm/faketime_shm_*' || true; } | sed 's/.*_//' | sort; }
remove_new_clock_files() {
  [[ -e $work/clock-ids ]] || return 0
  # shellcheck disable=SC2046  # ids, one word each
  remove_clock_files $(clock_ids | comm -13 "$work/clock-ids" -)
}

# helpers_up MARK NAME...: a process of that run with each name is running.
helpers_up() {
  local running name
  running=$(marked "$1")
  shift
  for name; do grep -q "^[0-9]* $name" <<<"$running" || return 1; done
}
script_alive() { ! process_exited "$script_pid"; }
pipe_closed() { [[ -e $dir/closed ]]; }
nothing_left() { [[ -z $(marked "$mark") ]]; }

# run_case SCRIPT SIGNAL TARGET HELPER...: TARGET is "script" (the script
# alone is signalled, as by ctest's timeout or kill) or "group" (the whole
# job, as by Ctrl+C in a terminal).
run_case() {
  local script=$1 signal=$2 target=$3
  mark=$mark_prefix-$1-$2
  shift 3
  dir=$work/$script-$signal
  mkdir "$dir"
  clock_ids >"$work/clock-ids"
  "run_$script" </dev/null > >(cat >"$dir/output" 2>&1; : >"$dir/closed") 2>&1 &
  script_pid=$!
  remember "$script_pid"
  disown  # its end is watched here, not reported by the shell
  local try
  for ((try = 0; ; try++)); do
    [[ -e $dir/held ]] && break
    script_alive || fail "$script ended before it was held with its helpers ($*): $(cat "$dir/output")"
    ((try < 1200)) || fail "$script: not held with its helpers ($*) 2 minutes on: $(cat "$dir/output")"
    sleep 0.1
  done
  helpers_up "$mark" "$@" || fail "$script: held without all its helpers ($*): $(marked "$mark" | tr '\n' ' ')"
  local victim=$script_pid
  [[ $target == group ]] && victim=-$script_pid
  kill -"$signal" -- "$victim" 2>/dev/null ||
    fail "$script ended while held, before SIG$signal reached it: $(cat "$dir/output")"
  : >"$dir/released"
  wait_for "$script after SIG$signal to end" 600 process_exited "$script_pid"
  for ((try = 0; try < 300; try++)); do
    if pipe_closed && nothing_left; then
      remove_new_clock_files
      return 0
    fi
    sleep 0.1
  done
  pipe_closed || fail "$script after SIG$signal: something still holds its output open: $(marked "$mark" | tr '\n' ' ')"
  fail "$script after SIG$signal: still running 30 s later: $(marked "$mark" | tr '\n' ' ')"
}

# Which signal stops a test differs (ctest's timeout, a person's Ctrl+C, a
# terminal closing, a kill nothing can catch); the helpers must go each time.
cases=(
  "window TERM script Xvfb openbox"
  "window INT group Xvfb openbox"
  "window KILL script Xvfb openbox"
  "window_stuck INT group Xvfb xdotool"
  "window_stuck KILL script Xvfb xdotool"
  "terminal TERM script tmux:"
  "terminal HUP group tmux:"
  "terminal KILL script tmux:"
)
for entry in "${cases[@]}"; do
  read -r -a words <<<"$entry"
  run_case "${words[@]}"
done

# A test that passes leaves nothing running either, once its output closes.
mark=$mark_prefix-terminal-passed
dir=$work/terminal-passed
mkdir "$dir"
(in_run bash "$tests/terminal/kalvendo_terminal.sh" "${terminal_args[@]}") </dev/null >"$dir/output" 2>&1 ||
  fail "the terminal test failed: $(cat "$dir/output")"
for ((try = 0; try < 50; try++)); do
  nothing_left && break
  sleep 0.1
done
nothing_left || fail "the terminal test passed and left running: $(marked "$mark" | tr '\n' ' ')"

echo "helpers_die: all checks passed"
