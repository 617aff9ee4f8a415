# Shared by the tests that run the Windows build under Wine: a scratch
# prefix inside the test's own directory in the build tree (ctest runs each
# test there; the person's ~/.wine is never touched), a persistent wine
# server for that prefix only, and its end with the test on every way out,
# the prefix removed. Sourced after tests/xvfb_common.sh, whose failure
# report and exit trap it uses; KALVENDO_WINE_DIR names another folder for
# the prefix.
#
# The wine server stays up while the test runs, so each Wine program does not
# start one anew, but only for a while once no program of the prefix is left:
# a test killed outright, whose trap never runs, leaves no server behind for
# long. Mono and Gecko are switched off, so a new prefix never asks to
# install them.

require_tools wine wineserver timeout

wine_dir=$(mktemp -d "${KALVENDO_WINE_DIR:-$PWD}/wine.XXXXXX")
export WINEPREFIX=$wine_dir/prefix WINEARCH=win64 WINEDEBUG=-all
# No window of Wine's on the person's desktop: a test that needs a display
# starts its own (start_xvfb) after sourcing this.
unset DISPLAY WAYLAND_DISPLAY
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
# Wine's own notion of home; its prefix lives in the test's directory anyway.
export HOME=$wine_dir/home XDG_CONFIG_HOME=$wine_dir/home/.config
export XDG_DATA_HOME=$wine_dir/home/.local/share XDG_CACHE_HOME=$wine_dir/home/.cache
mkdir -p "$HOME"
wine_server_started=

# How long a Wine command may take; a new prefix takes the longest.
wine_limit=${KALVENDO_WINE_TIMEOUT:-240}

on_cleanup() {
  if declare -F on_wine_cleanup >/dev/null; then on_wine_cleanup || true; fi
  stop_wine
  rm -rf "$wine_dir"
}

# stop_wine: ends every Wine process of the prefix (and its server).
stop_wine() {
  [[ -n $wine_server_started ]] || return 0
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  timeout 30 wineserver -w >/dev/null 2>&1 || true
  wine_server_started=
}

# start_wine: the prefix, made and ready (wineboot), with its server.
start_wine() {
  mkdir -p "$WINEPREFIX"
  timeout 30 wineserver -p60 >"$work/wineserver.log" 2>&1 ||
    fail "the wine server did not start"
  wine_server_started=1
  timeout "$wine_limit" wine wineboot --init >"$work/wineboot.log" 2>&1 ||
    fail "the Wine prefix could not be made"
}

# wine_run OUT ERR PROGRAM ARG...: runs a Windows program to its end (no
# longer than wine_limit), its output in the files OUT and ERR; sets status.
wine_run() {
  local out=$1 err=$2
  shift 2
  status=0
  setpriv --pdeathsig KILL timeout "$wine_limit" wine "$@" </dev/null >"$out" 2>"$err" || status=$?
}
