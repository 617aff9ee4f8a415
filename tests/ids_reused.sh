#!/bin/bash
# The scripts' clean-up never signals a process that merely has the id of one
# they started: once a helper or the program has ended, the system may give
# its id to any new process (another test's X server, a person's editor). In
# a process namespace of its own the next id can be chosen, so a stranger is
# given the id of a helper that ended, and of the program that ended, and
# must outlive the clean-up.
#
# usage: ids_reused.sh
set -euo pipefail

if [[ ${1-} != inside ]]; then
  exec unshare --map-root-user --pid --fork --mount-proc bash ${KALVENDO_TRACE:+-x} "$0" inside
fi

source "$(dirname "$0")/xvfb_common.sh"

# stranger_with_id PID: starts a process that the system gives that id, as
# it would after going round all the others; sets stranger.
stranger_with_id() {
  # Start times are in clock ticks; a real reuse comes much later.
  sleep 0.05
  echo $(($1 - 1)) >/proc/sys/kernel/ns_last_pid
  sleep 60 &
  stranger=$!
  [[ $stranger == "$1" ]] || fail "the stranger got id $stranger, not $1"
}
end_stranger() {
  kill -KILL "$stranger"
  wait "$stranger" 2>/dev/null || true
}
alive() { [[ -e /proc/$1 ]] && ! zombie "$1"; }

start_helper short true
short=$helper_pid
wait_for "the helper to end" 50 process_exited "$short"
stranger_with_id "$short"
stop_helper "$short"
alive "$stranger" || fail "stopping a helper that had ended killed the process now with its id"
process_exited "$short" || fail "a process with an ended helper's id is taken for the helper"
end_stranger

true &
set_app_pid "$!"
wait "$app_pid" || true
stranger_with_id "$app_pid"
# What the clean-up at the script's end does with the program.
cleanup
alive "$stranger" || fail "the clean-up killed the process with the ended program's id"
end_stranger
echo "ids_reused: all checks passed"
