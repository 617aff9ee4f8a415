#!/usr/bin/env bash
# Sets up a Debian/Ubuntu machine for Kalvendo, builds it, then starts the
# program (`run`, the default) or runs every test (`test`).
set -euo pipefail

mode=${1:-run}
case "$mode" in
  run|test|build) ;;
  *) echo "usage: $0 [run|test|build]" >&2; exit 2 ;;
esac

top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${KALVENDO_BUILD_DIR:-$top/build}

packages=(
  g++ cmake make pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libchafa-dev
  console-setup-linux hershey-fonts-data
)
if [ "$mode" = test ]; then
  packages+=(
    googletest libgtest-dev libbenchmark-dev
    xvfb xauth xdotool x11-xkb-utils x11-utils imagemagick faketime
    dpkg-dev file desktop-file-utils librsvg2-bin appstream
    openbox xclip
    tmux xterm libsixel-bin
    emscripten chromium chromium-driver python3-selenium
  )
fi

bash "$top/tools/apt_install.sh" "${packages[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$top" -B "$build_dir" -DBUILD_TESTING=$([ "$mode" = test ] && echo ON || echo OFF)
cmake --build "$build_dir" -j"$jobs"

case "$mode" in
  run) exec "$build_dir/kalvendo" ;;
  test)
    ctest --test-dir "$build_dir" --output-on-failure -j"$jobs"
    # Sanitizer build, fuzzing and the long run.
    bash "$top/tools/deep_checks.sh"
    ;;
  build) ;;
esac
