#!/usr/bin/env bash
# Builds libpng for the Windows program from Debian's own source package:
# Debian has zlib for mingw-w64 but no libpng. apt fetches the source with a
# private sources list and state of its own inside the build tree (the
# machine's apt set-up is left as it is) and checks it against the archive's
# signed index with the machine's keyrings. The version is an exact one
# from that index (see the candidates below), printed and kept: the built
# library stays in the build tree, one folder per version, built once.
#
#   mingw_libpng.sh WORK_DIR TOOLCHAIN_FILE   -> prints the install prefix
set -euo pipefail

work=$1
toolchain=$2
mkdir -p "$work"
work=$(cd "$work" && pwd)
log=$work/libpng.log
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"

# The machine's Debian sources, as source entries. Only Debian's own
# archives: a third-party repository rarely publishes sources.
sources=$apt_dir/sources.list
: >"$sources"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] || continue
  sed -n -E 's/^[[:space:]]*deb[[:space:]]+((\[[^]]*\][[:space:]]+)?[^[:space:]]*debian[^[:space:]]*[[:space:]].*)$/deb-src \1/p' \
    "$file" >>"$sources"
done
sources822=$apt_dir/parts/debian-src.sources
: >"$sources822"
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  # One stanza per paragraph; kept when its URIs are Debian's.
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /URIs:[^\n]*debian/ && /Types:[^\n]*deb/ {
         gsub(/Types:[^\n]*/, "Types: deb-src"); print }' "$file" >>"$sources822"
done

apt_options=(
  -o Dir::Etc::SourceList="$sources"
  -o Dir::Etc::SourceParts="$apt_dir/parts"
  -o Dir::State::Lists="$apt_dir/lists"
  -o Dir::Cache="$apt_dir/cache"
  -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
  -o APT::Sandbox::User="$(id -un)"
  -o Debug::NoLocking=1
)

# The index is fetched again after a day, so a security update is seen.
stamp=$apt_dir/updated
if [ ! -f "$stamp" ] || [ -n "$(find "$stamp" -mmin +1440)" ]; then
  echo "Fetching Debian's source index for libpng (private apt state in $apt_dir)" >&2
  apt-get "${apt_options[@]}" -q update >>"$log" 2>&1 ||
    { echo "apt-get update with the source entries failed; see $log" >&2; exit 1; }
  touch "$stamp"
fi

available=$(apt-cache "${apt_options[@]}" showsrc libpng1.6 2>>"$log" |
  sed -n 's/^Version: //p' | sort -u)
[ -n "$available" ] || { echo "no libpng1.6 source package in Debian's index; see $log" >&2; exit 1; }
# The versions to try, in order: KALVENDO_LIBPNG_VERSION alone when set;
# else the one the machine's libpng-dev was built from, then the rest newest
# first (a mirror may lack an index's newest files for a while).
if [ -n "${KALVENDO_LIBPNG_VERSION:-}" ]; then
  grep -qxF "$KALVENDO_LIBPNG_VERSION" <<<"$available" || {
    echo "libpng1.6 $KALVENDO_LIBPNG_VERSION is not in Debian's index (it has: $(echo $available))" >&2
    exit 1
  }
  candidates=$KALVENDO_LIBPNG_VERSION
else
  installed=$(dpkg-query -W -f='${source:Version}' libpng-dev 2>/dev/null || true)
  grep -qxF "$installed" <<<"$available" || installed=
  candidates=$installed
  while read -r v; do
    [ "$v" = "$installed" ] || candidates+=" $v"
  done < <(for v in $available; do echo "$v"; done |
    sort -u | while read -r v; do
      # dpkg's order of versions, newest first.
      n=0
      for w in $available; do dpkg --compare-versions "$w" gt "$v" && n=$((n + 1)); done
      echo "$n $v"
    done | sort -n | cut -d' ' -f2)
fi

# A version built before is taken as it is.
for version in $candidates; do
  if [ -f "$work/libpng-$version/done" ]; then
    echo "$work/libpng-$version"
    exit 0
  fi
done

# apt checks the files' hashes against the signed index; dpkg-source then
# unpacks them with Debian's patches applied.
tree=
for version in $candidates; do
  source_dir=$work/source-$version
  rm -rf "$source_dir"
  mkdir -p "$source_dir"
  if (cd "$source_dir" && apt-get "${apt_options[@]}" -q source "libpng1.6=$version") >>"$log" 2>&1; then
    tree=$(find "$source_dir" -mindepth 1 -maxdepth 1 -type d -name 'libpng*' | head -n 1)
    [ -n "$tree" ] && break
  fi
  echo "libpng1.6 $version could not be fetched; trying an older one (see $log)" >&2
  rm -rf "$source_dir"
done
[ -n "$tree" ] || { echo "no libpng1.6 source could be fetched; see $log" >&2; exit 1; }
echo "Building libpng $version for Windows from Debian's source package" >&2
prefix=$work/libpng-$version
rm -rf "$prefix" "$work/build-$version"
cmake -S "$tree" -B "$work/build-$version" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
  -DSKIP_INSTALL_FILES=ON >>"$log" 2>&1 ||
  { echo "configuring libpng failed; see $log" >&2; exit 1; }
cmake --build "$work/build-$version" -j"$(nproc 2>/dev/null || echo 2)" >>"$log" 2>&1 &&
  cmake --install "$work/build-$version" >>"$log" 2>&1 ||
  { echo "building libpng failed; see $log" >&2; exit 1; }
echo "$version" >"$prefix/done"
echo "$prefix"
