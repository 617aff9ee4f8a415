#!/usr/bin/env bash
# The Windows packages under Wine, in a scratch prefix: "/S" installs
# silently for the person alone; the Start-menu shortcut names the installed
# program, which answers --version; the uninstaller that Apps & features
# lists (its QuietUninstallString) removes every file and registry key the
# install made. The portable zip's program runs from a folder of its own
# with nothing beside it, as it needs only Windows' own DLLs; it is a GUI
# program (Explorer opens no console window for it) with the icon at 16 to
# 256 pixels, the version Explorer's properties show and a manifest that
# makes it per-monitor DPI aware.
#
#   installer_test.sh SETUP.exe shortcut_target.exe VERSION ZIP
set -euo pipefail
source "$(dirname "$0")/../xvfb_common.sh"
source "$(dirname "$0")/wine_common.sh"
require_tools python3 x86_64-w64-mingw32-objdump wrestool icotool iconv
setup=$1 shortcut_target=$2 version=$3 zip=$4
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

# --- The zip: unpacked into a new folder, its program answers --version;
# each DLL it names is one of the system's own (Wine's stand-ins in
# system32), none that would have to come with it.
portable=$work/portable
python3 -m zipfile -e "$zip" "$portable"
[[ $(cd "$portable" && LC_ALL=C ls) == $'LICENSE.txt\nNOTICE.txt\nkalvendo.exe' ]] ||
  fail "the zip holds $(cd "$portable" && ls | tr '\n' ' '), not kalvendo.exe and its notices"
wine_run "$work/portable.out" "$work/portable.err" "$portable/kalvendo.exe" --version
((status == 0)) || fail "the zip's program's --version exited with $status"
[[ $(head -n 1 "$work/portable.out" | tr -d '\r') == "Kalvendo $version" ]] ||
  fail "the zip's program's --version says '$(head -n 1 "$work/portable.out")'"
x86_64-w64-mingw32-objdump -p "$portable/kalvendo.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' >"$work/dlls"
[[ -s $work/dlls ]] || fail "objdump found no DLLs the program uses"
while read -r dll; do
  [[ -n $(find "$WINEPREFIX/drive_c/windows/system32" -maxdepth 1 -iname "$dll") ]] ||
    fail "the program needs $dll, which is not one of Windows' own"
done <"$work/dlls"
subsystem=$(x86_64-w64-mingw32-objdump -p "$portable/kalvendo.exe" | sed -n 's/^Subsystem[[:space:]]*//p')
[[ $subsystem == 00000002* ]] ||
  fail "the program is not a Windows GUI program: a console window would open with it"
wrestool -x --type=group_icon "$portable/kalvendo.exe" >"$work/icon.ico" 2>"$work/wrestool.err" ||
  fail "the program has no icon"
sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | paste -sd' ')
[[ $sizes == "16x16 32x32 48x48 64x64 128x128 256x256" ]] || fail "the program's icon has the sizes $sizes"
# The version resource's strings, name and value in turn.
version_strings=$(wrestool -x --raw --type=version "$portable/kalvendo.exe" 2>>"$work/wrestool.err" |
  iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr '\0' '\n' | tr -c '[:print:]\n' '\n' | grep -v '^$' |
  paste -sd'|')
for pair in "ProductName|Kalvendo" "ProductVersion|$version" "FileVersion|$version" \
  "FileDescription|Kalvendo biorhythm calculator" "OriginalFilename|kalvendo.exe"; do
  [[ "|$version_strings|" == *"|$pair|"* ]] || fail "the version resource lacks $pair: $version_strings"
done
# Its manifest: Windows leaves its pixels alone on a high-DPI monitor (the
# program scales them itself, sharp) and asks for no administrator.
manifest=$(wrestool -x --raw --type=24 "$portable/kalvendo.exe" 2>>"$work/wrestool.err" | tr -d '\r\n')
[[ $manifest == *'>PerMonitorV2, PerMonitor</dpiAwareness>'* ]] ||
  fail "the program's manifest does not make it per-monitor DPI aware"
[[ $manifest == *'requestedExecutionLevel level="asInvoker"'* ]] ||
  fail "the program's manifest asks for more than the person's own rights"
echo "installed, ran '$target --version', uninstalled without a trace; the zip's program runs alone"

