#!/bin/bash
# A plain `cmake --install` (not the Debian package): into a scratch prefix,
# exactly the program (stripped with --strip), the desktop entry named after
# the AppStream id with its metainfo, the icons, the manual page and the
# notices with LICENSE; none of the Debian-only files (the DEP-5 copyright
# file, the Debian changelog).
#
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in cmake appstreamcli desktop-file-validate file; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

cmake --install "$build_dir" --prefix "$work/usr" --strip >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"
id=org.example.kalvendo
expected=(
  bin/kalvendo
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/kalvendo.svg
  share/man/man1/kalvendo.1.gz
  share/doc/kalvendo/LICENSE
  share/doc/kalvendo/NOTICE
)
for size in 16 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x$size/apps/kalvendo.png"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$work/usr" && find . ! -type d | sed 's|^\./||' | sort) \
  >"$work/files.diff" || fail "installed files differ (< expected, > installed): $(cat "$work/files.diff")"

[[ $(file -b "$work/usr/bin/kalvendo") == ELF*", stripped" ]] ||
  fail "the installed program is: $(file -b "$work/usr/bin/kalvendo")"
appstreamcli validate --no-net --strict "$work/usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  fail "appstreamcli rejects the metainfo: $(cat "$work/appstream.log")"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$work/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo does not launch $id.desktop"
grep -q "<screenshot type=\"default\">" "$work/usr/share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo has no default screenshot"
grep -q "<release version=\"$(sed -n 's/^project(kalvendo VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")\"" \
  "$work/usr/share/metainfo/$id.metainfo.xml" || fail "the metainfo has no release of this version"
desktop-file-validate "$work/usr/share/applications/$id.desktop" || fail "desktop-file-validate rejects the entry"
echo "install_test: all checks passed"
