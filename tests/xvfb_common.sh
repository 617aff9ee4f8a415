# Shared by the scripts that run a program in their own X server: the
# failure report, bounded waits, and starting Xvfb on a free display.
# The sourcing script sets `work` (a scratch directory) first; logs there
# named *.err or *.log are shown when a check fails.

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.err "$work"/*.log; do
    [[ -s $log ]] && { echo "--- $(basename "$log")" >&2; tail -n 40 "$log" >&2; }
  done
  exit 1
}

# wait_for WHAT TRIES COMMAND...: runs COMMAND until it succeeds, 0.1 s apart.
wait_for() {
  local what=$1 tries=$2
  shift 2
  for ((try = 0; try < tries; try++)); do
    "$@" && return 0
    sleep 0.1
  done
  fail "gave up waiting for $what"
}

# process_exited PID: an exited child stays a zombie until waited for, and
# kill -0 would still find it.
process_exited() {
  [[ ! -e /proc/$1 ]] || grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

# wait_exit PID: waits (10 s at most) for the process to end; sets status.
wait_exit() {
  wait_for "the program to exit" 100 process_exited "$1"
  status=0
  wait "$1" || status=$?
}

# start_xvfb [WxHxDEPTH]: an X server (1280x1024x24 unless asked) on a free
# display; sets xvfb_pid and DISPLAY.
# Two servers starting at the same moment can pick the same display and one
# of them gives up, so a server that dies before it is ready is started again.
start_xvfb() {
  local attempt try screen=${1:-1280x1024x24}
  for ((attempt = 0; attempt < 5; attempt++)); do
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.err" &
    xvfb_pid=$!
    for ((try = 0; try < 100; try++)); do
      if grep -q '^[0-9]\+$' "$work/display"; then
        DISPLAY=":$(head -n 1 "$work/display")"
        export DISPLAY
        return 0
      fi
      process_exited "$xvfb_pid" && break
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    sleep "0.$((RANDOM % 9 + 1))"
  done
  xvfb_pid=
  fail "Xvfb did not start"
}
