#!/bin/bash
# The program in a Russian locale of an eight-bit character set (KOI8-R,
# IBM866 as glibc names CP866) made for this test in a scratch directory
# (LOCPATH), so no locale of the system is written or needed.
#
# usage: eight_bit_locale.sh HOSTILE_PTY KALVENDO CHARMAP
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
charmap=$3
command -v localedef >/dev/null || { echo "FAIL: localedef is not installed" >&2; exit 1; }
# localedef warns about the set's missing characters; the locale is made.
localedef -i ru_RU -f "$charmap" "$work/ru_RU.$charmap" 2>"$work/localedef.log" ||
  [[ -e $work/ru_RU.$charmap/LC_CTYPE ]] || { cat "$work/localedef.log" >&2; echo "FAIL: no $charmap locale" >&2; exit 1; }
LOCPATH=$work LC_ALL=ru_RU.$charmap "$1" "$2" "$charmap"
