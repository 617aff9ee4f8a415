#!/usr/bin/env bash
# Sets up a Debian/Ubuntu machine for Kalvendo, builds it, then starts the
# program (`run`, the default) or runs every test (`test`); `web` builds the
# browser page instead and serves it on 127.0.0.1; `windows` cross-builds
# the Windows program and its installer and zip (build-windows/pkg).
set -euo pipefail

mode=${1:-run}
case "$mode" in
  run|test|build|web|windows) ;;
  *) echo "usage: $0 [run|test|build|web|windows]" >&2; exit 2 ;;
esac

top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${KALVENDO_BUILD_DIR:-$top/build}
# The Windows tree: built by `windows`, and by `test`, whose tests run under
# Wine beside the Linux ones.
windows_dir=${KALVENDO_WINDOWS_BUILD_DIR:-$top/build-windows}
windows_packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev wine wine64 nsis icoutils
  g++ cmake make libpng-dev zlib1g-dev dpkg-dev console-setup-linux hershey-fonts-data googletest
)

packages=(
  g++ cmake make pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libchafa-dev libncurses-dev
  console-setup-linux hershey-fonts-data
)
if [ "$mode" = test ]; then
  packages+=(
    googletest libgtest-dev libbenchmark-dev
    xvfb xauth xdotool x11-xkb-utils x11-utils imagemagick faketime
    dpkg-dev file desktop-file-utils librsvg2-bin appstream lintian
    openbox xclip x11-apps fiu-utils stress-ng
    sway wtype grim xwayland libegl-mesa0 libgl1-mesa-dri
    tmux xterm mlterm libsixel-bin locales
    emscripten chromium chromium-driver python3 python3-selenium firefox-esr
    "${windows_packages[@]}"
  )
fi

[ "$mode" = web ] && packages+=(emscripten python3)
[ "$mode" = windows ] && packages=("${windows_packages[@]}")

bash "$top/tools/apt_install.sh" "${packages[@]}"
# npm for the page's linter; a Node.js from elsewhere often brings its own.
if [ "$mode" = test ] && ! command -v npm >/dev/null; then
  bash "$top/tools/apt_install.sh" nodejs npm
fi

jobs=$(nproc 2>/dev/null || echo 2)
if [ "$mode" = web ]; then
  web_dir=${KALVENDO_WEB_BUILD_DIR:-$top/build-web}
  emcmake cmake -S "$top" -B "$web_dir"
  cmake --build "$web_dir" -j"$jobs"
  port=${KALVENDO_WEB_PORT:-$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
  echo "Kalvendo is on http://127.0.0.1:$port/ (the page is $web_dir/page; Ctrl+C stops the server)"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$web_dir/page" "$port"
fi
if [ "$mode" = windows ] || [ "$mode" = test ]; then
  # Its tests compare the Windows program's output with the Linux one's.
  cmake -S "$top" -B "$windows_dir" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DBUILD_TESTING=$([ "$mode" = test ] && echo ON || echo OFF) -DKALVENDO_LINUX_PROGRAM="$build_dir/kalvendo"
  cmake --build "$windows_dir" -j"$jobs"
  if [ "$mode" = windows ]; then
    echo "Built $windows_dir/kalvendo.exe and, in $windows_dir/pkg:"
    ls "$windows_dir/pkg"
    exit 0
  fi
fi
linux_options=(-DBUILD_TESTING=$([ "$mode" = test ] && echo ON || echo OFF))
[ "$mode" = test ] && linux_options+=(-DKALVENDO_WINDOWS_TESTS="$windows_dir")
cmake -S "$top" -B "$build_dir" "${linux_options[@]}"
cmake --build "$build_dir" -j"$jobs"

if [ "$mode" = test ]; then
  # ESLint for the page's script, as web/package-lock.json pins it, into the
  # build tree (the configure put the package files there); npm's cache too.
  lint_dir=$build_dir/web-lint
  if ! cmp -s "$lint_dir/package-lock.json" "$lint_dir/node_modules/.installed-lock.json" 2>/dev/null; then
    (cd "$lint_dir" && npm ci --ignore-scripts --no-audit --no-fund --no-update-notifier \
      --cache "$lint_dir/npm-cache" --userconfig /dev/null)
    cp "$lint_dir/package-lock.json" "$lint_dir/node_modules/.installed-lock.json"
  fi
fi

case "$mode" in
  run) exec "$build_dir/kalvendo" ;;
  test)
    # A home of the tests' own: browsers, X servers and GL drivers keep
    # caches and settings there, and none of that belongs to the person.
    test_home=$(mktemp -d)
    trap 'rm -rf "$test_home"' EXIT
    export HOME=$test_home XDG_CACHE_HOME=$test_home/.cache XDG_CONFIG_HOME=$test_home/.config \
      XDG_DATA_HOME=$test_home/.local/share XDG_STATE_HOME=$test_home/.local/state
    ctest --test-dir "$build_dir" --output-on-failure -j"$jobs"
    # Sanitizer build, fuzzing and the long run.
    bash "$top/tools/deep_checks.sh"
    ;;
  build) ;;
esac
