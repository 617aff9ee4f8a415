# Shared by the scripts that run a program beside helpers of their own (an
# X server, a window manager, a tmux server): the scratch directory, the
# failure report, bounded waits, and helpers that end with the script.
#
# Sourcing it makes `work`, a scratch directory (its *.err and *.log files
# are shown when a check fails), and sets the exit trap: the program under
# test (`app_pid`) and every helper are ended and `work` is removed; a
# script with more to undo defines on_cleanup. A helper never writes to the
# script's own output: whoever runs the script (ctest) reads that to its
# end, and a helper holding it open would keep them waiting. Each helper
# gets the parent-death signal, so it ends even when the script is killed
# outright and no trap runs. `$work/runtime` is a private XDG_RUNTIME_DIR
# for the program, which keeps SDL away from any session of the machine.

work=$(mktemp -d)
mkdir -m 700 "$work/runtime"
app_pid=
helper_pids=()
xvfb_pid=
wm_pid=

cleanup() {
  if declare -F on_cleanup >/dev/null; then on_cleanup || true; fi
  # Politely first: a program killed outright leaves what libfaketime keeps
  # in /dev/shm for it.
  if [[ -n $app_pid ]]; then stop_helper "$app_pid"; fi
  local pid
  for pid in "${helper_pids[@]}"; do stop_helper "$pid"; done
  remove_clock_files "${!start_times[@]}"
  rm -rf "$work"
}
trap cleanup EXIT

# remove_clock_files PID...: libfaketime keeps a semaphore and a little
# shared memory in /dev/shm for each process it fakes the clock for, named
# by its id, and only a process that exits removes them; these go once the
# process with that id has ended (killed outright, or by a signal it had no
# handler for yet).
remove_clock_files() {
  local pid
  for pid; do
    if [[ ! -e /proc/$pid ]] || zombie "$pid"; then
      rm -f "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid"
    fi
  done
}

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.err "$work"/*.log; do
    [[ -s $log ]] && { echo "--- $(basename "$log")" >&2; tail -n 40 "$log" >&2; }
  done
  exit 1
}

# require_tools TOOL...: fails naming every one that is missing (a missing
# tool is a broken set-up, never a reason to skip).
# The library that fakes the clock, for a program started with
# LD_PRELOAD="$(faketime_library)" FAKETIME='@DATE'. Preloaded by hand: the
# faketime wrapper keeps a semaphore and shared memory in /dev/shm named by
# its process id, which a killed run leaves behind and a later run that gets
# the same id then fails on.
faketime_library() {
  local library
  for library in /usr/lib/*/faketime/libfaketime.so.1; do
    [[ -e $library ]] && { printf '%s\n' "$library"; return; }
  done
  fail "libfaketime is missing (bash tools/setup.sh test installs it)"
}

require_tools() {
  local tool missing=()
  for tool in setpriv timeout "$@"; do type -P "$tool" >/dev/null || missing+=("$tool"); done
  ((${#missing[@]} == 0)) || fail "missing tools: ${missing[*]} (bash tools/setup.sh test installs them)"
}

# keep_trying TRIES COMMAND...: runs COMMAND until it succeeds, 0.1 s apart;
# false once it has given up: after TRIES tries, and never within the first
# 30 s (a busy machine takes its time to reach a state, and a state that
# never comes fails the same, only later).
keep_trying() {
  local tries=$1 since=$SECONDS try
  shift
  for ((try = 0; try < tries || SECONDS - since < 30; try++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# wait_for WHAT TRIES COMMAND...: keeps trying COMMAND; fails if it gives up.
wait_for() {
  local what=$1
  shift
  keep_trying "$@" || fail "gave up waiting for $what"
}

# Once a process has ended and been reaped (bash reaps its jobs as soon as
# they end), the system gives its id to the next process it starts, and on a
# busy machine that is soon: another test's X server, say. So a process is
# known here by its id and its start time together, taken when the id is
# learnt (remember), and one that has since ended is never signalled.
declare -A start_times=()
# start_time PID: when the process with that id now started (clock ticks
# since boot).
start_time() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  read -r -a fields <<<"${stat##*) }"
  printf '%s\n' "${fields[19]}"
}
remember() { start_times[$1]=$(start_time "$1") || start_times[$1]=ended; }
# same_process PID: the id still names the process remembered with it.
same_process() {
  [[ -n ${start_times[$1]+set} ]] || fail "process $1 was never remembered (a fault of the test)"
  local now
  now=$(start_time "$1") && [[ $now == "${start_times[$1]}" ]]
}
# send_signal SIGNAL PID: fails if the process is gone.
send_signal() { same_process "$2" && kill -"$1" "$2" 2>/dev/null; }
# set_app_pid PID: the program under test, ended with the script.
set_app_pid() {
  app_pid=$1
  remember "$1"
}

# no_window_why: what the program and the X server were doing when no
# window came, for the failure report.
no_window_why() {
  local state
  if process_exited "$app_pid"; then
    state="the program has ended"
  else
    state="the program is $(awk '/^State:/ {print $3}' "/proc/$app_pid/status" 2>/dev/null)"
    state+=" in $(cat "/proc/$app_pid/wchan" 2>/dev/null)"
  fi
  if [[ -n $xvfb_pid ]] && process_exited "$xvfb_pid"; then
    state+="; the X server has ended"
  elif [[ -n $xvfb_pid ]]; then
    state+="; the X server on $DISPLAY runs"
  fi
  # What it waits in and what windows there are, for no-window.log (which
  # the failure report shows).
  {
    xwininfo -root -children 2>&1 | sed -n '/children/,$p'
    if command -v gdb >/dev/null && ! process_exited "$app_pid"; then
      bounded 30 gdb -p "$app_pid" -batch -ex "bt 20" 2>&1 | grep '^#'
    fi
  } >"$work/no-window.log" 2>&1 || true
  printf '%s\n' "$state"
}

# zombie PID: an exited child stays a zombie until waited for, and kill -0
# would still find it.
zombie() { grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null; }
process_exited() { ! same_process "$1" || zombie "$1"; }

# wait_exit PID: waits (10 s at most) for the process to end; sets status.
wait_exit() {
  wait_for "the program to exit" 100 process_exited "$1"
  status=0
  wait "$1" || status=$?
}

# bounded SECONDS COMMAND...: runs a tool the script waits for (an X client,
# a picture converter, a debugger) so that it ends with the script and
# within SECONDS: the tool and its timeout each get the parent-death signal,
# so a script that is killed takes them along, and a tool that ignores the
# timeout's TERM is killed 5 s later. --foreground keeps the tool in the
# script's process group: in a background one, a message of its to a
# terminal with tostop would stop it, and a Ctrl+C to the job reaches it.
bounded() {
  local limit=$1
  shift
  setpriv --pdeathsig KILL timeout --foreground --kill-after=5 "$limit" \
    setpriv --pdeathsig KILL "$@"
}
# The X tools by their own names, each bounded: a call that waits on a
# server that hangs, or on one that now has a lost server's display number,
# ends all the same. (A limit of its own: bounded SECONDS TOOL ...)
xdotool() { bounded 20 xdotool "$@"; }
xclip() { bounded 20 xclip "$@"; }
xprop() { bounded 20 xprop "$@"; }
xwininfo() { bounded 20 xwininfo "$@"; }
setxkbmap() { bounded 20 setxkbmap "$@"; }
# import with a window that is gone (or a display number that another server
# now has) picks a window interactively and holds a grab on that server;
# xwd -id never asks.
import() { fail "import can turn interactive: capture_window or capture_screen instead"; }

# capture_window WINDOW FILE: the window's picture as a PNG.
capture_window() {
  bounded 20 xwd -silent -id "$1" >"$work/capture.xwd" &&
    bounded 60 convert "xwd:$work/capture.xwd" "$2"
}
# capture_screen FILE [CROP]: the whole screen's picture, or the CROP of it
# (WxH+X+Y), as a PNG.
capture_screen() {
  local crop=()
  [[ -n ${2-} ]] && crop=(-crop "$2" +repage)
  bounded 20 xwd -silent -root >"$work/capture.xwd" &&
    bounded 60 convert "xwd:$work/capture.xwd" "${crop[@]}" "$1"
}

# start_helper NAME COMMAND...: starts COMMAND in the background, its output
# in $work/NAME.log; sets helper_pid.
start_helper() {
  local name=$1
  shift
  setpriv --pdeathsig KILL "$@" </dev/null >"$work/$name.log" 2>&1 &
  helper_pid=$!
  remember "$helper_pid"
  helper_pids+=("$helper_pid")
}

# stop_helper PID: ends the helper (one stopped on purpose too), politely
# first so that an X server removes its lock file.
stop_helper() {
  local pid=$1 try kept=()
  send_signal CONT "$pid" || true
  if send_signal TERM "$pid"; then
    for ((try = 0; try < 50; try++)); do
      process_exited "$pid" && break
      sleep 0.1
    done
    send_signal KILL "$pid" || true
  fi
  # (A later job of the script's own may have the id by now.)
  if same_process "$pid"; then wait "$pid" 2>/dev/null || true; fi
  for try in "${helper_pids[@]}"; do [[ $try == "$pid" ]] || kept+=("$try"); done
  helper_pids=("${kept[@]}")
}

# start_xvfb [WxHxDEPTH]: an X server (1280x1024x24 unless asked) on a free
# display; sets xvfb_pid and DISPLAY.
# Two servers starting at the same moment can pick the same display and one
# of them gives up, so a server that dies before it is ready is started again.
start_xvfb() {
  local attempt try screen=${1:-1280x1024x24}
  for ((attempt = 0; attempt < 5; attempt++)); do
    : >"$work/display"
    start_helper xvfb Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display"
    xvfb_pid=$helper_pid
    # A server that runs is waited for: on a busy machine it takes its time.
    for ((try = 0; try < 600; try++)); do
      if grep -q '^[0-9]\+$' "$work/display"; then
        DISPLAY=":$(head -n 1 "$work/display")"
        export DISPLAY
        return 0
      fi
      process_exited "$xvfb_pid" && break
      sleep 0.1
    done
    stop_helper "$xvfb_pid"
    sleep "0.$((RANDOM % 9 + 1))"
  done
  xvfb_pid=
  fail "Xvfb did not start"
}

# start_wm: openbox on the display, binding no keys (its stock configuration
# takes PrintScreen for a screenshot tool of its own); sets wm_pid.
start_wm() {
  printf '%s\n' '<?xml version="1.0"?>' '<openbox_config xmlns="http://openbox.org/3.4/rc"/>' >"$work/rc.xml"
  rm -f "$work/openbox-ready"
  # A window mapped before openbox has finished starting stays unmapped, so
  # this returns once openbox runs its start-up command.
  start_helper openbox env HOME="$work" openbox --config-file "$work/rc.xml" \
    --startup "touch $work/openbox-ready"
  wm_pid=$helper_pid
  wait_for "openbox to start" 100 test -e "$work/openbox-ready"
}

# stop_x: ends the program, the window manager and the X server.
stop_x() {
  if [[ -n $app_pid ]]; then stop_helper "$app_pid"; fi
  if [[ -n $wm_pid ]]; then stop_helper "$wm_pid"; fi
  if [[ -n $xvfb_pid ]]; then stop_helper "$xvfb_pid"; fi
  app_pid= wm_pid= xvfb_pid=
}

# start_tmux SOCKET: a tmux server on that socket, in the foreground (-D),
# so that it is a helper like any other and not a daemon that outlives the
# script; sets helper_pid.
start_tmux() {
  start_helper "tmux-$(basename "$1")" tmux -S "$1" -D -f /dev/null
  wait_for "the tmux server" 50 test -S "$1"
}
