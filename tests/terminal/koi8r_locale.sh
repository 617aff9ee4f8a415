#!/bin/bash
# The program in a KOI8-R locale made for this test in a scratch directory
# (LOCPATH), so no locale of the system is written or needed.
#
# usage: koi8r_locale.sh HOSTILE_PTY KALVENDO
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v localedef >/dev/null || { echo "FAIL: localedef is not installed" >&2; exit 1; }
# localedef warns about the set's missing characters; the locale is made.
localedef -i ru_RU -f KOI8-R "$work/ru_RU.KOI8-R" 2>"$work/localedef.log" ||
  [[ -e $work/ru_RU.KOI8-R/LC_CTYPE ]] || { cat "$work/localedef.log" >&2; echo "FAIL: no KOI8-R locale" >&2; exit 1; }
LOCPATH=$work LC_ALL=ru_RU.KOI8-R "$1" "$2" koi8r
