#!/usr/bin/env bash
# The Windows installer under Wine, in a scratch prefix: "/S" installs
# silently for the person alone; the Start-menu shortcut names the installed
# program, which answers --version; the uninstaller that Apps & features
# lists (its QuietUninstallString) removes every file and registry key the
# install made.
#
#   installer_test.sh SETUP.exe shortcut_target.exe VERSION
set -euo pipefail
source "$(dirname "$0")/../xvfb_common.sh"
source "$(dirname "$0")/wine_common.sh"
setup=$1 shortcut_target=$2 version=$3
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kalvendo'

# snapshot NAME: the prefix's files (less the temporary folders: the
# uninstaller runs from a copy of itself there, which Windows removes at the
# next restart) and the person's registry, for comparing before and after.
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . -path './users/*/Temp' -prune -o \
    -path './users/*/AppData/Local/Temp' -prune -o -path './windows/temp' -prune -o -print |
    LC_ALL=C sort) >"$work/$1.files"
  wine_run "$work/reg.out" "$work/reg.err" reg export HKCU 'Z:'"${work//\//\\}"'\'"$1.reg" /y
  ((status == 0)) || fail "reg export failed ($status)"
  # Wine keeps the time of a key's last change in the export; the keys matter.
  iconv -f UTF-16LE -t UTF-8 "$work/$1.reg" | tr -d '\r' | sed '/^#time=/d' >"$work/$1.keys"
}

start_wine
snapshot before

wine_run "$work/setup.out" "$work/setup.err" "$setup" /S
((status == 0)) || fail "the silent install exited with $status"

# The shortcut is the person's own (no administrator rights were asked).
shortcut=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Kalvendo.lnk' | head -n 1)
[[ -n $shortcut ]] || fail "no Start-menu shortcut in the person's own Start menu"
wine_run "$work/target.out" "$work/target.err" "$shortcut_target" "$shortcut"
((status == 0)) || fail "the shortcut could not be read ($status)"
target=$(tr -d '\r\n' <"$work/target.out")
[[ $target == *'\AppData\Local\Programs\Kalvendo\kalvendo.exe' ]] ||
  fail "the shortcut starts '$target', not the program installed for the person"

wine_run "$work/version.out" "$work/version.err" "$target" --version
((status == 0)) || fail "the installed program's --version exited with $status"
first_line=$(head -n 1 "$work/version.out" | tr -d '\r')
[[ $first_line == "Kalvendo $version" ]] ||
  fail "the installed program's --version says '$first_line', not 'Kalvendo $version'"

wine_run "$work/query.out" "$work/query.err" reg query "$uninstall_key" /v QuietUninstallString
((status == 0)) || fail "the program is not listed in Apps & features ($uninstall_key)"
uninstall=$(sed -n 's/.*QuietUninstallString[[:space:]]*REG_SZ[[:space:]]*//p' "$work/query.out" | tr -d '\r')
[[ $uninstall =~ ^\"(.*)\"\ /S$ ]] || fail "an odd QuietUninstallString: $uninstall"
wine_run "$work/uninstall.out" "$work/uninstall.err" "${BASH_REMATCH[1]}" /S
((status == 0)) || fail "the silent uninstall exited with $status"

# The uninstaller goes on in a copy of itself (Un.exe, in the temporary
# folder) after the one started returns: the snapshot waits for its end.
uninstaller_runs() {
  local proc
  for proc in /proc/[0-9]*; do
    tr '\0' ' ' <"$proc/cmdline" 2>/dev/null | grep -q 'Un\.exe' &&
      tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}
ended() { ! uninstaller_runs; }
wait_for "the uninstaller to end" 1200 ended
snapshot after
diff "$work/before.files" "$work/after.files" >"$work/files.log" ||
  fail "the uninstall left files (or removed others), see files.log"
diff "$work/before.keys" "$work/after.keys" >"$work/keys.log" ||
  fail "the uninstall left registry keys (or removed others), see keys.log"
echo "installed, ran '$target --version', uninstalled without a trace"
