#!/bin/bash
# The scripts' clean-up never signals a process that merely has the id of one
# they started: once a helper or the program has ended, the system may give
# its id to any new process (another test's X server, a person's editor). A
# stranger is given the id of a helper that ended, and of the program that
# ended, through /proc/sys/kernel/ns_last_pid (the last id given out), and
# must outlive the clean-up. That file is writable in a process namespace of
# one's own, made with a user namespace where the system allows new ones; in
# a chroot or a container that refuses them, root may write it in the
# namespace it has. Where new user namespaces are allowed, the checks run
# both ways: in a namespace of their own, and in one that refuses new user
# namespaces, as a container does. Where neither way exists the test is
# skipped, saying why (exit 77).
#
# usage: ids_reused.sh
set -euo pipefail

own_namespace=(unshare --map-root-user --pid --fork --mount-proc)
case ${1-} in
  '')
    if "${own_namespace[@]}" true 2>/dev/null; then
      "${own_namespace[@]}" bash ${KALVENDO_TRACE:+-x} "$0" here
      # The same as in a container: new user namespaces refused.
      exec "${own_namespace[@]}" bash ${KALVENDO_TRACE:+-x} "$0" container
    fi
    ;;
  container)
    echo 0 >/proc/sys/user/max_user_namespaces
    if unshare --map-root-user true 2>/dev/null; then
      echo "FAIL: new user namespaces were still allowed" >&2
      exit 1
    fi
    exec bash ${KALVENDO_TRACE:+-x} "$0"
    ;;
esac
last_pid=/proc/sys/kernel/ns_last_pid
# (Writing the id it holds changes nothing.)
if [[ ${1-} != here ]] && ! { echo "$(cat "$last_pid")" >"$last_pid"; } 2>/dev/null; then
  echo "ids_reused: SKIPPED: no way to give a process a chosen id here: new user namespaces are" \
    "refused and $last_pid is not writable" >&2
  exit 77
fi

source "$(dirname "$0")/xvfb_common.sh"

# stranger_with_id PID: starts a process that the system gives that id, as
# it would after going round all the others; sets stranger, or fails when
# another process took the id first (in a namespace shared with others).
stranger_with_id() {
  # Start times are in clock ticks; a real reuse comes much later.
  sleep 0.05
  echo $(($1 - 1)) >"$last_pid"
  sleep 60 &
  stranger=$!
  [[ $stranger == "$1" ]] && return 0
  end_stranger
  [[ -e /proc/$1 ]] || fail "the stranger got id $stranger, not $1"
  return 1
}
end_stranger() {
  kill -KILL "$stranger"
  wait "$stranger" 2>/dev/null || true
}
alive() { [[ -e /proc/$1 ]] && ! zombie "$1"; }

# An id that some other process took first is tried again with a new one.
for ((try = 0; ; try++)); do
  ((try < 20)) || fail "other processes kept taking the ids"
  start_helper short true
  short=$helper_pid
  wait_for "the helper to end" 50 process_exited "$short"
  stranger_with_id "$short" && break
  stop_helper "$short"
done
stop_helper "$short"
alive "$stranger" || fail "stopping a helper that had ended killed the process now with its id"
process_exited "$short" || fail "a process with an ended helper's id is taken for the helper"
end_stranger

for ((try = 0; ; try++)); do
  ((try < 20)) || fail "other processes kept taking the ids"
  true &
  set_app_pid "$!"
  wait "$app_pid" || true
  stranger_with_id "$app_pid" && break
done
# What the clean-up at the script's end does with the program.
cleanup
alive "$stranger" || fail "the clean-up killed the process with the ended program's id"
end_stranger
echo "ids_reused: all checks passed ($([[ ${1-} == here ]] && echo "in a process namespace of its own" || echo "in the process namespace it was given"))"
