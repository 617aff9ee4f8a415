#!/bin/bash
# The package test's promise about the system's own dpkg files, checked on
# copies of them: another dpkg run meanwhile (a package's stanza added, the
# log rotated and written) leaves it passing; the test's own kalvendo entry
# landing in the package database, or its own dpkg lines in the log, fail it.
#
# usage: package_dpkg_check.sh BUILD_DIR CPACK
set -euo pipefail

package_test=$(dirname "$0")/package_test.sh
package_test_args=("$@")
source "$(dirname "$0")/../xvfb_common.sh"

# The scratch directory of the package test's run: it is made before the
# system's files are first read, and the deb directory in it after.
run_dir() { compgen -G "$work/tmp/tmp.*/deb" >/dev/null; }
installed() { grep -qx 'Package: kalvendo' "$(echo "$work"/tmp/tmp.*)/root/var/lib/dpkg/status" 2>/dev/null; }
logged() { grep -qs ' kalvendo:' "$(echo "$work"/tmp/tmp.*)/dpkg.log"; }

# meanwhile WHAT COMMAND...: waits until COMMAND succeeds while the package
# test runs (it builds the package three times before it installs it, which
# takes a busy machine minutes); fails if the test ends first.
meanwhile() {
  local what=$1
  shift
  ended_or() { "$@" || process_exited "$app_pid"; }
  wait_for "$what" 6000 ended_or "$@"
  "$@" || fail "the package test ended before $what"
}

# What happens to the system's files while the package test runs.
# Another package installed: dpkg rewrites its database whole, and the log
# is rotated and written again.
other_run() {
  meanwhile "the package test to start" run_dir
  { cat "$status"; printf '%s\n' 'Package: fixture-other' 'Status: install ok installed' \
    'Architecture: all' 'Version: 1.0' 'Description: a package installed meanwhile' ''; } >"$status.new"
  mv "$status.new" "$status"
  printf '%s\n' "$(date '+%F %T') startup archives unpack" \
    "$(date '+%F %T') install fixture-other:all <none> 1.0" >"$log"
}
# The test's own dpkg writing to the system's database, as if it had
# forgotten its root.
own_status() {
  meanwhile "the package to be installed" installed
  awk -v RS= -v ORS='\n\n' '/(^|\n)Package: kalvendo\n/' "$(echo "$work"/tmp/tmp.*)/root/var/lib/dpkg/status" >>"$status"
}
# Or to the system's log.
own_log() {
  meanwhile "the package's dpkg lines" logged
  cat "$(echo "$work"/tmp/tmp.*)/dpkg.log" >>"$log"
}

# check_case NAME EXPECTED: the package test on fresh copies of the system's
# files, with NAME doing its part meanwhile; EXPECTED is "pass" or the
# start of its failure message.
check_case() {
  local name=$1 expected=$2 result=0
  status=$work/system-status log=$work/system-dpkg-log
  rm -rf "$work/tmp"
  mkdir "$work/tmp"
  cp /var/lib/dpkg/status "$status"
  cp /var/log/dpkg.log "$log" 2>/dev/null || : >"$log"
  TMPDIR=$work/tmp KALVENDO_SYSTEM_DPKG_STATUS=$status KALVENDO_SYSTEM_DPKG_LOG=$log \
    bash "$package_test" "${package_test_args[@]}" >"$work/$name.out" 2>&1 &
  set_app_pid "$!"
  "$name" || fail "$name: $(cat "$work/$name.out")"
  wait "$app_pid" || result=$?
  app_pid=
  if [[ $expected == pass ]]; then
    ((result == 0)) || fail "$name: the package test failed: $(cat "$work/$name.out")"
  else
    ((result != 0)) || fail "$name: the package test passed"
    grep -q "^FAIL: $expected" "$work/$name.out" ||
      fail "$name: the package test failed otherwise: $(grep '^FAIL' "$work/$name.out")"
  fi
}

check_case other_run pass
check_case own_status "the system's package database lists kalvendo"
check_case own_log "the system's dpkg log records this test's work"

echo "package_dpkg_check: all checks passed"
