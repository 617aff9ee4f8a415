#!/bin/bash
# The Debian package as a person would use it: builds it from this build with
# CPack, installs it with apt-get, checks the installed program, desktop
# entry, icons and manual page, runs the installed program in its own Xvfb
# through one pass (keys typed with xdotool) and looks at its chart, ends it
# with Esc, then purges the package and checks that nothing is left.
#
# It changes the system, so it needs root (or sudo without a password). It
# installs the tools it uses when they are missing.
#
# usage: package_test.sh BUILD_DIR CPACK
set -euo pipefail

build_dir=$1
cpack=$2

work=$(mktemp -d)
chmod 755 "$work"  # apt's download user reads the .deb from here
xvfb_pid=
program_pid=
installed=

source "$(dirname "$0")/../xvfb_common.sh"

as_root=()
if [[ $(id -u) != 0 ]]; then
  sudo -n true 2>/dev/null ||
    fail "this test installs and removes the kalvendo package: run it as root or with sudo that needs no password"
  as_root=(sudo -n)
fi
apt_get() {
  DEBIAN_FRONTEND=noninteractive timeout 600 "${as_root[@]}" apt-get -q -y -o DPkg::Lock::Timeout=120 "$@"
}

cleanup() {
  [[ -n $program_pid ]] && kill -KILL "$program_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  # A failed run still leaves the system as it found it.
  [[ -n $installed ]] && apt_get remove --purge kalvendo >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

# --- The tools this test uses.
# dpkg-dev and file serve CPack's dependency search (dpkg-shlibdeps).
tools=(desktop-file-utils dpkg-dev file imagemagick librsvg2-bin x11-utils x11-xkb-utils xdotool xvfb)
missing=()
for package in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing ${missing[*]}"
  apt_get update >"$work/apt-tools.log" 2>&1 || fail "apt-get update failed"
  apt_get install --no-install-recommends "${missing[@]}" >>"$work/apt-tools.log" 2>&1 ||
    fail "could not install ${missing[*]}"
fi

# --- Build the package.
mkdir "$work/deb"
timeout 600 "$cpack" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 ||
  fail "cpack could not build the package"
debs=("$work"/deb/kalvendo_*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack made no single kalvendo_*.deb: ${debs[*]}"
deb=${debs[0]}
chmod 644 "$deb"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2-2.0-0 libpng16-16; do
  [[ $depends =~ (^|, )$library( |,|$) ]] || fail "the package does not depend on $library: $depends"
done

# --- Install it.
if dpkg-query -W -f='${Status}' kalvendo 2>/dev/null | grep -q 'install ok installed'; then
  echo "note: kalvendo was already installed; this test replaces and then purges it"
fi
installed=yes
apt_get install "$deb" >"$work/apt-install.log" 2>&1 || fail "apt-get could not install $deb"
dpkg-query -W -f='${Status}' kalvendo | grep -q 'install ok installed' || fail "dpkg does not list kalvendo as installed"

hash -r
[[ $(command -v kalvendo) == /usr/bin/kalvendo ]] ||
  fail "kalvendo on the PATH is '$(command -v kalvendo)', not /usr/bin/kalvendo"

icons=/usr/share/icons/hicolor
expected_files=(
  /usr/bin/kalvendo
  /usr/share/applications/kalvendo.desktop
  "$icons/scalable/apps/kalvendo.svg"
  /usr/share/man/man1/kalvendo.1.gz
  /usr/share/doc/kalvendo/copyright
  /usr/share/doc/kalvendo/NOTICE
  /usr/share/doc/kalvendo/changelog.Debian.gz
)
sizes=(16 32 48 64 128 256)
for size in "${sizes[@]}"; do expected_files+=("$icons/${size}x$size/apps/kalvendo.png"); done
dpkg -L kalvendo >"$work/files" || fail "dpkg -L kalvendo failed"
for file in "${expected_files[@]}"; do
  grep -qx "$file" "$work/files" || fail "the package does not hold $file"
  [[ -f $file ]] || fail "$file is not installed"
done

validation=$(desktop-file-validate /usr/share/applications/kalvendo.desktop 2>&1) ||
  fail "desktop-file-validate rejects the desktop entry: $validation"
[[ -z $validation ]] || fail "desktop-file-validate has remarks on the desktop entry: $validation"

for size in "${sizes[@]}"; do
  actual=$(identify -format '%wx%h' "$icons/${size}x$size/apps/kalvendo.png") ||
    fail "the ${size}x$size icon is not a picture"
  [[ $actual == "${size}x$size" ]] || fail "the ${size}x$size icon is $actual"
done
# The PNGs show the picture of the scalable icon.
rsvg-convert -w 256 -h 256 "$icons/scalable/apps/kalvendo.svg" -o "$work/svg256.png" ||
  fail "the scalable icon does not render"
differing=$(compare -metric AE -fuzz 25% "$work/svg256.png" "$icons/256x256/apps/kalvendo.png" null: 2>&1) || true
[[ $differing =~ ^[0-9]+$ ]] || fail "could not compare the icons: $differing"
((differing <= 655)) || fail "the 256x256 icon differs from the scalable one in $differing pixels"

gzip -t /usr/share/man/man1/kalvendo.1.gz || fail "the manual page is not a good gzip file"
man_page=$(zcat /usr/share/man/man1/kalvendo.1.gz)
grep -q '^\.TH KALVENDO 1 ' <<<"$man_page" || fail "the manual page has no .TH KALVENDO 1 line"

# --- The installed program in a real X server on a free display number.
start_xvfb
setxkbmap -layout us

mkdir -m 700 "$work/runtime"  # keeps SDL away from the machine's own session
env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work/runtime" \
  kalvendo </dev/null >"$work/program.log" 2>&1 &
program_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Kalvendo$' | head -n 1) || window=
[[ -n $window ]] || fail "no window named Kalvendo appeared"

# One pass: born 17/11/1975, reported on 1/1/2000.
timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus the window"
typing() { timeout 20 xdotool "$@" || fail "xdotool $* failed"; }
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
  import -window "$window" "$work/shot.png" 2>>"$work/import.log" || return 1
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
for ((try = 0; ; try++)); do
  shows_chart && break
  if ((try >= 100)); then
    cp "$work/picture.png" "$PWD/package_test-ACTUAL.png" 2>/dev/null || true
    fail "the window shows no chart ($mismatch); picture in $PWD/package_test-ACTUAL.png"
  fi
  sleep 0.1
done
rm -f "$PWD/package_test-ACTUAL.png"

# Esc at the blinking prompt ends the program with status 0.
typing key Escape
program_running() {
  [[ -e /proc/$program_pid ]] && ! grep -q '^State:[[:space:]]*Z' "/proc/$program_pid/status" 2>/dev/null
}
wait_for "the program to exit after Esc" 100 eval '! program_running'
status=0
wait "$program_pid" || status=$?
program_pid=
[[ $status == 0 ]] || fail "after Esc the installed program exited with $status"

# --- Purge it: every file it installed is gone.
apt_get remove --purge kalvendo >"$work/apt-remove.log" 2>&1 || fail "apt-get could not remove kalvendo"
installed=
if dpkg-query -W -f='${Status}' kalvendo 2>/dev/null | grep -q 'installed'; then
  fail "dpkg still lists kalvendo: $(dpkg-query -W -f='${Status}' kalvendo)"
fi
left=()
while read -r file; do
  [[ -d $file ]] && continue  # shared directories such as /usr/bin stay
  [[ -e $file || -L $file ]] && left+=("$file")
done <"$work/files"
((${#left[@]} == 0)) || fail "purging left: ${left[*]}"
[[ ! -e /usr/share/doc/kalvendo ]] || fail "purging left /usr/share/doc/kalvendo"
hash -r
! command -v kalvendo >/dev/null || fail "kalvendo is still on the PATH at $(command -v kalvendo)"

echo "package_test: all checks passed"
