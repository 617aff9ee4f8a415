#!/usr/bin/env bash
# kalvendo.exe typed in cmd.exe: --report (Cyrillic and English), --version,
# --help and a bad option write to cmd's console, the program having none of
# its own (it writes to the one it was started from, through WriteConsoleW),
# the same text as the Linux program's, with the same exit statuses. Wine's
# console shows in the terminal of a private tmux server.
#
#   console_test.sh LINUX_PROGRAM WINDOWS_PROGRAM.exe
set -euo pipefail
source "$(dirname "$0")/../xvfb_common.sh"
source "$(dirname "$0")/wine_common.sh"
require_tools tmux
linux=$1 windows=$2
# tmux reads and shows UTF-8 only in a UTF-8 locale; Wine's console then
# writes UTF-8 to its terminal.
export LC_ALL=C.UTF-8 TERM=xterm-256color

cases=(
  "--report 17.11.1975 22.12.2026"
  "--report 29/02/2000 2026-03-01 --lang en"
  "--version"
  "--help"
  "--frobnicate"
)

start_wine
# A batch file that runs each case and says its status, as a person would
# type them.
exe="Z:${windows//\//\\}"
{
  printf '@echo off\r\necho begin\r\n'
  for line in "${cases[@]}"; do printf '"%s" %s\r\necho status=%%errorlevel%%\r\n' "$exe" "$line"; done
  printf 'echo end\r\n'
} >"$WINEPREFIX/drive_c/cases.bat"
# What the Linux program writes, standard output and error together as a
# terminal shows them.
{
  echo begin
  for line in "${cases[@]}"; do
    read -r -a args <<<"$line"
    linux_status=0
    timeout 30 "$linux" "${args[@]}" </dev/null 2>&1 || linux_status=$?
    echo "status=$linux_status"
  done
  echo end
} | sed 's/[[:space:]]*$//' >"$work/expected"

socket=$work/console.sock
start_tmux "$socket"
tmx() { timeout 10 tmux -S "$socket" "$@"; }
# Tall enough that nothing scrolls away.
tmx new-session -d -x 160 -y 120 -s console -c "$WINEPREFIX/drive_c" \
  "timeout $wine_limit wine cmd /c 'C:\\cases.bat'; exec sleep $wine_limit"
screen() { tmx capture-pane -p -t console | sed 's/[[:space:]]*$//'; }
ended() { screen | grep -qx end; }
wait_for "the batch file to end in cmd's console" 600 ended
screen | sed -n '/^begin$/,/^end$/p' >"$work/shown"
diff "$work/expected" "$work/shown" >"$work/console-diff.log" ||
  fail "cmd's console shows other text than the Linux program writes (see console-diff.log)"
echo "${#cases[@]} command lines in cmd's console as on Linux"
