#!/bin/bash
# The Debian package as a person would get it, without touching this
# system's own package database: builds it from this build with CPack,
# twice, for the same bytes, and under umask 077, for the same files and
# modes; has lintian look at it; checks its control
# data, installs it with dpkg into a throwaway root (a
# scratch directory with its own dpkg database, where the libraries it
# depends on are listed as this system has them), checks the installed
# program, desktop entry, icons, manual page and notices, runs the installed
# program in its own Xvfb through one pass (keys typed with xdotool) and
# looks at its chart, ends it with Esc, then purges the package and checks
# that nothing is left; builds the same source in another folder for the
# same package; and checks that neither kalvendo nor its scratch directory
# shows up in the system's package database or dpkg log.
#
# Root is not needed; as root or not it writes nothing outside its scratch
# directory. The tools it uses are installed by tools/setup.sh test.
#
# usage: package_test.sh BUILD_DIR CPACK
set -euo pipefail

build_dir=$1
cpack=$2
top=$(cd "$(dirname "$0")/../.." && pwd)

source "$top/tests/xvfb_common.sh"
root=$work/root
admin=$root/var/lib/dpkg

require_tools dpkg dpkg-deb dpkg-query dpkg-shlibdeps readelf ldd file desktop-file-validate appstreamcli \
  lintian identify convert compare xwd rsvg-convert Xvfb setxkbmap xdotool xwininfo

# The system's own package database and dpkg log. Anything else may run
# dpkg meanwhile (apt in another terminal, unattended upgrades) and change
# them; what this test must not do is leave kalvendo in them, or anything
# that names its scratch directory. (The two variables point the check at
# fixture files when the check itself is tested.)
system_status=${KALVENDO_SYSTEM_DPKG_STATUS:-/var/lib/dpkg/status}
system_log=${KALVENDO_SYSTEM_DPKG_LOG:-/var/log/dpkg.log}
kalvendo_stanza() { awk -v RS= '/(^|\n)Package: kalvendo\n/' "$system_status" 2>/dev/null; }
log_size() { stat -c %s "$system_log" 2>/dev/null || echo 0; }
stanza_before=$(kalvendo_stanza)
log_size_before=$(log_size)

# --- Build the package, twice. Its input and output are files, so it
# cannot be stopped for touching the terminal from timeout's background
# process group; it ends with this script (timeout passes the parent-death
# signal on to cpack).
# pack DIR [BUILD [EPOCH]]: builds the package of BUILD (this build unless
# given) into DIR, with cpack's own time stamps (no SOURCE_DATE_EPOCH from
# the caller) unless EPOCH is given; sets deb.
pack() {
  local from=${2:-$build_dir} epoch_env=(-u SOURCE_DATE_EPOCH)
  [[ -z ${3:-} ]] || epoch_env=(SOURCE_DATE_EPOCH="$3")
  mkdir "$1"
  setpriv --pdeathsig TERM timeout 600 env "${epoch_env[@]}" \
    "$cpack" -G DEB --config "$from/CPackConfig.cmake" -B "$1" </dev/null >"$1.log" 2>&1 ||
    fail "cpack could not build the package"
  local debs=("$1"/kalvendo_*.deb)
  [[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack made no single kalvendo_*.deb: ${debs[*]}"
  deb=${debs[0]}
}
pack "$work/deb"
# Reproducible: a build a second later gives the same bytes, its files
# dated at the last commit (at the release where there is no git).
first_deb=$deb
sleep 1
pack "$work/deb-again"
cmp "$first_deb" "$deb" >"$work/cmp.out" 2>&1 ||
  fail "two builds of one commit give different packages: $(cat "$work/cmp.out")"
# Nor does the umask cpack runs under count (under 077 its directories
# would be drwx------): the same files with the same modes, checked below.
# (The ar archive's own member headers keep cpack's modes; dpkg ignores
# them.)
umask_before=$(umask)
umask 077
pack "$work/deb-umask"
umask "$umask_before"
umask_deb=$deb
for archive in --fsys-tarfile --ctrl-tarfile; do
  diff <(dpkg-deb "$archive" "$first_deb" | tar -tv --full-time) \
    <(dpkg-deb "$archive" "$umask_deb" | tar -tv --full-time) >"$work/umask.diff" 2>&1 ||
    fail "cpack under umask 077 gives another package ($archive): $(head -n 8 "$work/umask.diff")"
done
deb=$first_deb
epoch=$(git -C "$top" log -1 --format=%ct 2>/dev/null) ||
  epoch=$(sed -n 's/^set(CPACK_KALVENDO_RELEASE_EPOCH \([0-9]*\))$/\1/p' "$top/packaging/Packaging.cmake")

stamp=$(date -u -d "@$epoch" '+%F %T')
dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -tv --full-time | awk '{print $4 " " $5}' | sort -u >"$work/stamps"
[[ $(cat "$work/stamps") == "$stamp" ]] || fail "the package's files are dated $(tr '\n' ' ' <"$work/stamps"), not $stamp"

# lintian: no error, warning or information (its remark on running as root
# is no tag).
lintian --info "$deb" >"$work/lintian.out" 2>&1 || fail "lintian rejects the package: $(cat "$work/lintian.out")"
tags=$(grep -E '^[A-Z]: ' "$work/lintian.out" || true)
[[ -z $tags ]] || fail "lintian has remarks on the package: $tags"

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == kalvendo ]] || fail "the package is named '$(field Package)'"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] ||
  fail "the package is for '$(field Architecture)', this system is $(dpkg --print-architecture)"

# No maintainer scripts: nothing of the package runs as root on install.
control_members=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||; /^$/d' | sort | tr '\n' ' ')
[[ $control_members == "control md5sums " ]] ||
  fail "the control archive holds more than control and md5sums: $control_members"

# Every file and directory belongs to root; the program is executable and
# nothing else is; everything lies under /usr: in the package built under
# umask 077 too.
for deb in "$first_deb" "$umask_deb"; do
  built=$([[ $deb == "$umask_deb" ]] && echo " (built under umask 077)" || true)
  while read -r mode owner _ _ _ path; do
    path=${path#.}
    [[ $owner == root/root ]] || fail "$path in the package$built belongs to $owner"
    [[ $path == /usr/* ]] || fail "$path in the package$built lies outside /usr"
    case $mode in
      d*) expected=drwxr-xr-x ;;
      *) [[ $path == /usr/bin/* ]] && expected=-rwxr-xr-x || expected=-rw-r--r-- ;;
    esac
    [[ $mode == "$expected" ]] || fail "$path in the package$built has mode $mode, not $expected"
  done < <(dpkg-deb --contents "$deb" | sed '/ \.\/$/d')
done
deb=$first_deb

# --- A throwaway root with its own dpkg database. The packages named in
# Depends are listed there as this system has them (with no files), so
# dpkg checks the dependencies against this system's libraries.
mkdir -p "$admin/info" "$admin/updates"
: >"$admin/status"
depends=$(field Depends)
stanza='Package: ${Package}\nStatus: install ok installed\nArchitecture: ${Architecture}\nMulti-Arch: ${Multi-Arch}\nVersion: ${Version}\nMaintainer: ${Maintainer}\nDescription: ${binary:Summary}\n\n'
for name in $(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/:.*//' | sort -u); do
  found=
  while read -r state package; do
    [[ $state == ii ]] || continue
    dpkg-query -W -f="$stanza" "$package" >>"$admin/status"
    : >"$admin/info/$package.list"
    found=yes
  done < <(dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' "$name" 2>/dev/null)
  [[ -n $found ]] || fail "the package depends on $name, which this system does not have: $depends"
done
sed -i '/^Multi-Arch: $/d' "$admin/status"

# dpkg_root ARGS...: dpkg on the throwaway root only. Its log stays there;
# --path-include undoes any path-exclude of this system's dpkg.cfg.d, so
# the package is checked whole; ldconfig, which dpkg looks for on the PATH,
# lives in sbin.
dpkg_root() {
  local options=(--root="$root" --log="$work/dpkg.log" --path-include='/*')
  [[ $(id -u) == 0 ]] || options+=(--force-not-root)
  PATH=$PATH:/usr/sbin:/sbin dpkg "${options[@]}" "$@" </dev/null
}
package_status() { dpkg-query --admindir="$admin" -W -f='${Status}' kalvendo 2>/dev/null; }

# --- Install it.
dpkg_root --install "$deb" >"$work/dpkg-install.log" 2>&1 || fail "dpkg could not install the package"
[[ $(package_status) == "install ok installed" ]] || fail "dpkg lists kalvendo as '$(package_status)'"
dpkg_root --verify kalvendo >"$work/dpkg-verify.log" 2>&1 || fail "installed files differ from the package's md5sums"
[[ ! -s $work/dpkg-verify.log ]] || fail "dpkg --verify has remarks: $(cat "$work/dpkg-verify.log")"

program=$root/usr/bin/kalvendo
applications=$root/usr/share/applications
desktop_files=("$applications"/*.desktop)
[[ ${#desktop_files[@]} == 1 && -f ${desktop_files[0]} ]] ||
  fail "the package installs no single desktop entry: ${desktop_files[*]}"
desktop=${desktop_files[0]}
desktop_key() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
icon=$(desktop_key Icon)
[[ $icon =~ ^[A-Za-z0-9._-]+$ ]] || fail "the desktop entry's icon is '$icon', not an icon name"
icons=/usr/share/icons/hicolor
sizes=(16 32 48 64 128 256)
metainfo_files=("$root"/usr/share/metainfo/*.metainfo.xml)

expected_files=(
  /usr/bin/kalvendo
  "${desktop#"$root"}"
  "$icons/scalable/apps/$icon.svg"
  /usr/share/man/man1/kalvendo.1.gz
  /usr/share/doc/kalvendo/copyright
  /usr/share/doc/kalvendo/NOTICE
  /usr/share/doc/kalvendo/changelog.Debian.gz
  /usr/share/lintian/overrides/kalvendo
)
for size in "${sizes[@]}"; do expected_files+=("$icons/${size}x$size/apps/$icon.png"); done
# The AppStream metainfo ships once the source has one.
if compgen -G "$top/packaging/*.metainfo.xml" >/dev/null; then
  [[ ${#metainfo_files[@]} == 1 && -f ${metainfo_files[0]} ]] ||
    fail "the package installs no single AppStream metainfo file: ${metainfo_files[*]}"
  expected_files+=("${metainfo_files[0]#"$root"}")
fi
# What the package lists and what lies in the root are exactly these files.
dpkg-query --admindir="$admin" -L kalvendo >"$work/listed" || fail "dpkg -L kalvendo failed"
while read -r path; do [[ -d $root$path ]] || echo "$path"; done <"$work/listed" | sort >"$work/listed-files"
(cd "$root" && find . -path ./var -prune -o ! -type d -print) | sed 's|^\.||' | sort >"$work/present-files"
printf '%s\n' "${expected_files[@]}" | sort >"$work/expected-files"
diff "$work/expected-files" "$work/listed-files" >"$work/listed.diff" ||
  fail "the package's files differ from those expected (< expected, > in the package): $(cat "$work/listed.diff")"
diff "$work/expected-files" "$work/present-files" >"$work/present.diff" ||
  fail "the files in the root differ from those expected (< expected, > present): $(cat "$work/present.diff")"

# --- The program: a stripped executable for this machine whose every
# linked library comes from a package in Depends.
description=$(file -b "$program")
[[ $description == ELF*executable*", stripped" ]] || fail "the installed program is: $description"
depends_names=" $(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/:.*//; s/ //g' | tr '\n' ' ') "
for soname in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
  library=$(ldd "$program" | awk -v soname="$soname" '$1 == soname && $2 == "=>" { print $3 }')
  [[ -n $library ]] || fail "the installed program's $soname is not found on this system"
  owner=$(dpkg-query -S "$library" 2>/dev/null || dpkg-query -S "$(realpath "$library")" 2>/dev/null) ||
    fail "no package of this system holds $library"
  owner=${owner%%:*}
  [[ $depends_names == *" $owner "* ]] || fail "the program links $soname from $owner, which Depends lacks: $depends"
done

# --- The desktop entry starts the installed program and names its icon.
validation=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate rejects the desktop entry: $validation"
[[ -z $validation ]] || fail "desktop-file-validate has remarks on the desktop entry: $validation"
[[ ";$(desktop_key Categories)" == *";Utility;Calculator;"* ]] ||
  fail "the desktop entry's categories are $(desktop_key Categories), not Utility with Calculator"
exec_program=$(desktop_key Exec)
exec_program=${exec_program%% *}
[[ $exec_program == kalvendo || $exec_program == /usr/bin/kalvendo ]] ||
  fail "the desktop entry runs '$exec_program', not the installed kalvendo"

for size in "${sizes[@]}"; do
  actual=$(identify -format '%wx%h' "$root$icons/${size}x$size/apps/$icon.png") ||
    fail "the ${size}x$size icon is not a picture"
  [[ $actual == "${size}x$size" ]] || fail "the ${size}x$size icon is $actual"
done
# The PNGs show the picture of the scalable icon.
rsvg-convert -w 256 -h 256 "$root$icons/scalable/apps/$icon.svg" -o "$work/svg256.png" ||
  fail "the scalable icon does not render"
differing=$(compare -metric AE -fuzz 25% "$work/svg256.png" "$root$icons/256x256/apps/$icon.png" null: 2>&1) || true
[[ $differing =~ ^[0-9]+$ ]] || fail "could not compare the icons: $differing"
((differing <= 655)) || fail "the 256x256 icon differs from the scalable one in $differing pixels"

if ((${#metainfo_files[@]} == 1)) && [[ -f ${metainfo_files[0]} ]]; then
  # --strict: not even an info (a remark a software centre would show).
  appstreamcli validate --no-net --strict "${metainfo_files[0]}" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli has remarks on the metainfo file: $(cat "$work/appstream.log")"
  grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "${metainfo_files[0]}" ||
    fail "the metainfo file does not launch the installed $(basename "$desktop")"
  grep -q '<project_license>MIT</project_license>' "${metainfo_files[0]}" ||
    fail "the metainfo file does not give the project's licence as MIT"
  # What a software centre filters and shows by: played with the keyboard,
  # the screen it needs and the one it wants, its language, its developer.
  squeezed=$(tr -d ' \n' <"${metainfo_files[0]}")
  for element in '<supports><control>keyboard</control></supports>' \
    '<requires><display_lengthcompare="ge">480</display_length></requires>' \
    '<recommends><display_lengthcompare="ge">768</display_length></recommends>' \
    '<languages><langpercentage="100">ru</lang><langpercentage="100">en</lang></languages>' \
    '<developer_name>TheKalvendodevelopers</developer_name>'; do
    [[ $squeezed == *"$element"* ]] || fail "the metainfo file lacks $element (spaces left out)"
  done
fi

gzip -t "$root/usr/share/man/man1/kalvendo.1.gz" || fail "the manual page is not a good gzip file"
zcat "$root/usr/share/man/man1/kalvendo.1.gz" | grep -q '^\.TH KALVENDO 1 ' || fail "the manual page has no .TH KALVENDO 1 line"

# --- The copyright file: machine-readable, our files under MIT with the
# very text of LICENSE, the fonts' own terms kept.
copyright=$root/usr/share/doc/kalvendo/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
# paragraph FIRST_LINE: the copyright paragraph that starts with that line.
paragraph() { awk -v first="$1" 'after_blank && $0 == first { on = 1 } on && /^$/ { exit } on { print } { after_blank = /^$/ }' "$copyright"; }
paragraph 'Files: *' | grep -qx 'License: MIT' || fail "the copyright file does not put Files: * under MIT"
paragraph 'License: MIT' | tail -n +2 | sed 's/^ //; s/^\.$//' >"$work/mit-text"
tail -n +5 "$top/LICENSE" | diff - "$work/mit-text" >"$work/mit.diff" ||
  fail "the copyright file's MIT text differs from LICENSE: $(cat "$work/mit.diff")"
for licence in public-domain Hershey; do
  paragraph "License: $licence" | grep -q . || fail "the copyright file lost the $licence paragraph"
done
grep -q 'originally created by Dr' "$root/usr/share/doc/kalvendo/NOTICE" ||
  fail "NOTICE lacks the Hershey fonts' acknowledgement"

# --- The installed program in a real X server on a free display number.
start_xvfb
setxkbmap -layout us

env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work/runtime" \
  "$program" </dev/null >"$work/program.log" 2>&1 &
set_app_pid "$!"
# xdotool runs in the foreground process group, so that a message of its
# to a terminal with tostop set cannot stop it.
window=$(bounded 20 xdotool search --sync --name '^Kalvendo$' | head -n 1) || window=
[[ -n $window ]] || fail "no window named Kalvendo appeared"

# One pass: born 17/11/1975, reported on 1/1/2000.
bounded 10 xdotool windowfocus --sync "$window" || fail "could not focus the window"
typing() { bounded 20 xdotool "$@" || fail "xdotool $* failed"; }
typing type --delay 30 1975
typing key Return
typing type --delay 30 17/11
typing key Return
typing key n
typing type --delay 30 1/1
typing key Return
typing type --delay 30 2000
typing key Return

# count_colour FILE GEOMETRY HEX: how many pixels of the 640x480 picture in
# GEOMETRY have that colour.
count_colour() {
  convert "$1" -crop "$2" +repage -depth 8 -format %c histogram:info:- |
    awk -v hex="#$3" '{ for (i = 2; i <= NF; i++) if (toupper($i) == hex) { sub(":", "", $1); n += $1 } } END { print n + 0 }'
}

# shows_chart: the window's picture, at its whole scale and centred, shows
# the white axis across row 239 (a line, not a white screen: the row ten
# above is mostly not white) and the three curves in their colours between
# the report's last line (row 175) and the prompt.
shows_chart() {
  local w h scale left top
  read -r w h < <(xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
  scale=$((w / 640 < h / 480 ? w / 640 : h / 480))
  ((scale >= 1)) || { mismatch="the window is only $w x $h"; return 1; }
  left=$(((w - 640 * scale) / 2))
  top=$(((h - 480 * scale) / 2))
  capture_window "$window" "$work/shot.png" 2>>"$work/import.log" || return 1
  convert "$work/shot.png" -crop "$((640 * scale))x$((480 * scale))+$left+$top" +repage \
    -sample '640x480!' "$work/picture.png" || return 1
  local axis above red green blue
  axis=$(count_colour "$work/picture.png" 640x1+0+239 FFFFFF)
  above=$(count_colour "$work/picture.png" 640x1+0+229 FFFFFF)
  red=$(count_colour "$work/picture.png" 640x136+0+178 FF5555)
  green=$(count_colour "$work/picture.png" 640x136+0+178 55FF55)
  blue=$(count_colour "$work/picture.png" 640x136+0+178 5555FF)
  mismatch="white pixels on the axis row: $axis of 640, ten rows above: $above;
 pixels in the chart band: red $red, green $green, blue $blue"
  ((axis >= 600 && above < 100 && red >= 300 && green >= 300 && blue >= 300))
}
if ! keep_trying 100 shows_chart; then
  cp "$work/picture.png" "$PWD/package_test-ACTUAL.png" 2>/dev/null || true
  fail "the window shows no chart ($mismatch); picture in $PWD/package_test-ACTUAL.png"
fi
rm -f "$PWD/package_test-ACTUAL.png"

# Esc at the blinking prompt ends the program with status 0.
typing key Escape
wait_for "the program to exit after Esc" 100 process_exited "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=
[[ $status == 0 ]] || fail "after Esc the installed program exited with $status"

# --- Purge it: the package is gone from the database, and nothing but the
# database is left in the root.
dpkg_root --purge kalvendo >"$work/dpkg-purge.log" 2>&1 || fail "dpkg could not purge kalvendo"
[[ -z $(package_status) ]] || fail "after purging dpkg still lists kalvendo as '$(package_status)'"
left=$(cd "$root" && find . -mindepth 1 -path ./var -prune -o -print)
[[ -z $left ]] || fail "purging left: $left"
left=$(cd "$admin/info" && find . -name 'kalvendo.*')
[[ -z $left ]] || fail "purging left in the database: $left"

# Nor the folder the source is in: the same source built in another folder,
# with this build's settings, gives the same package (no absolute path of
# the source or the build is built into the program).
# A sanitizer build names its source files in its instrumentation, so
# there the check cannot hold (the plain build makes it).
setting() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
if [[ $(setting KALVENDO_SANITIZE) == ON ]]; then
  echo "package_test: the two-folder check is left to the build without sanitizers"
else
other=$work/other-folder/kalvendo
mkdir -p "$other"
tar -C "$top" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$other" -xf -
setpriv --pdeathsig TERM timeout 600 cmake -S "$other" -B "$other/build" -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE="$(setting CMAKE_BUILD_TYPE)" -DCMAKE_CXX_COMPILER="$(setting CMAKE_CXX_COMPILER)" \
  -DCMAKE_CXX_FLAGS="$(setting CMAKE_CXX_FLAGS)" -DKALVENDO_SANITIZE="$(setting KALVENDO_SANITIZE)" \
  </dev/null >"$work/other-configure.log" 2>&1 || fail "the source in another folder does not configure"
setpriv --pdeathsig TERM timeout 600 cmake --build "$other/build" -j "$(nproc)" \
  --target kalvendo kalvendo_icon_files kalvendo_docs </dev/null >"$work/other-build.log" 2>&1 ||
  fail "the source in another folder does not build"
pack "$work/deb-other" "$other/build" "$epoch"
other_deb=$deb
pack "$work/deb-here" "$build_dir" "$epoch"
cmp "$deb" "$other_deb" >"$work/cmp.out" 2>&1 ||
  fail "the source in another folder gives another package: $(cat "$work/cmp.out")"
fi

[[ $(kalvendo_stanza) == "$stanza_before" ]] ||
  fail "the system's package database lists kalvendo: $(kalvendo_stanza)"
grep -qF -- "$work" "$system_status" 2>/dev/null &&
  fail "the system's package database names this test's directory $work"
# The lines logged since the start (all of them if the log was rotated).
: >"$work/system-dpkg.new"
if [[ -e $system_log ]] && (($(log_size) >= log_size_before)); then
  tail -c +$((log_size_before + 1)) "$system_log" >"$work/system-dpkg.new"
elif [[ -e $system_log ]]; then
  cp "$system_log" "$work/system-dpkg.new"
fi
ours=$({ grep -E '(^| )kalvendo(:| |$)' "$work/system-dpkg.new"; grep -F -- "$work" "$work/system-dpkg.new"; } || true)
[[ -z $ours ]] || fail "the system's dpkg log records this test's work: $ours"

echo "package_test: all checks passed"
