#!/usr/bin/env bash
# Runs one Windows test program under Wine in a prefix of its own and exits
# with its status; its output is the program's.
#
#   wine_test.sh PROGRAM.exe [ARG...]
set -euo pipefail
source "$(dirname "$0")/../xvfb_common.sh"
source "$(dirname "$0")/wine_common.sh"

start_wine
wine_run "$work/out.log" "$work/err.log" "$@"
cat "$work/out.log"
cat "$work/err.log" >&2
exit "$status"
