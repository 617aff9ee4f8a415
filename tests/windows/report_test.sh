#!/usr/bin/env bash
# The Windows program's command line under Wine against the Linux program's:
# for each case the same standard output and standard error, byte for byte,
# and the same exit status; --png writes (to a Cyrillic file name, read from
# the UTF-16 command line) a picture with the same pixels as Linux's.
#
#   report_test.sh LINUX_PROGRAM WINDOWS_PROGRAM.exe
set -euo pipefail
source "$(dirname "$0")/../xvfb_common.sh"
source "$(dirname "$0")/wine_common.sh"
require_tools identify
linux=$1 windows=$2

# One case a line: the arguments, split at spaces.
cases=(
  "--report 1975-11-17 2026-12-22"
  "--report 1975-11-17 2026-12-22 --lang en"
  "--report 17.11.1975 22.12.2026 --json"
  "--report 29/02/2000 2026-03-01 --json --lang en"
  "--report 17/11/1975"
  "--report 2026-12-22 1975-11-17"
  "--report 2026-02-30"
  "--report 1975-11-17 --json --png x.png"
  "--lang de"
  "--frobnicate"
  "--help"
  "--version"
)

start_wine
failures=0
n=0
for line in "${cases[@]}"; do
  read -r -a args <<<"$line"
  n=$((n + 1))
  linux_status=0
  timeout 30 "$linux" "${args[@]}" </dev/null >"$work/$n.linux.out" 2>"$work/$n.linux.err" ||
    linux_status=$?
  wine_run "$work/$n.windows.out" "$work/$n.windows.err" "$windows" "${args[@]}"
  for stream in out err; do
    if ! cmp -s "$work/$n.linux.$stream" "$work/$n.windows.$stream"; then
      echo "kalvendo $line: standard $stream differs from Linux's:" >&2
      diff <(od -c "$work/$n.linux.$stream") <(od -c "$work/$n.windows.$stream") | head -n 20 >&2 || true
      failures=$((failures + 1))
    fi
  done
  if ((status != linux_status)); then
    echo "kalvendo $line: exit status $status, Linux's $linux_status" >&2
    failures=$((failures + 1))
  fi
done

# The picture: a Windows path with a Cyrillic name on each side.
name='снимок экрана.png'
timeout 30 "$linux" --report 17.11.1975 22.12.2026 --png "$work/linux.png" </dev/null ||
  fail "the Linux program wrote no picture"
wine_run "$work/png.out" "$work/png.err" "$windows" --report 17.11.1975 22.12.2026 \
  --png "Z:${work//\//\\}\\$name"
((status == 0)) || fail "--png under Wine exited with $status: $(cat "$work/png.err")"
[[ -f "$work/$name" ]] || fail "--png under Wine wrote no '$name'"
# identify's signature is a hash of the decoded pixels alone.
linux_pixels=$(identify -format '%wx%h %#' "$work/linux.png")
windows_pixels=$(identify -format '%wx%h %#' "$work/$name")
[[ $linux_pixels == "$windows_pixels" ]] ||
  fail "the pictures differ: Linux's $linux_pixels, Windows' $windows_pixels"

((failures == 0)) || fail "$failures differences from the Linux program"
echo "${#cases[@]} command lines and a picture the same as on Linux"
