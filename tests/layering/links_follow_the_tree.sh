#!/bin/bash
# The libraries' include links belong to the tree that configured them: a
# copy of a configured tree, build folder and all, reconfigured, includes its
# own headers and not the first tree's; a tree moved whole still does without
# a configure; and a build folder configured afresh for another tree is
# re-pointed at it. Each tree's copy of a header carries its own mark, and the
# header is read through each build's text include root.
#
# Usage: links_follow_the_tree.sh SOURCE_DIR
set -u
source_dir=$1
scratch=$(mktemp -d /tmp/kalvendo-links.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

Configure() {  # SOURCE BUILD
  timeout 120 cmake -S "$1" -B "$2" -DBUILD_TESTING=OFF >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log"; echo "FAIL: configure $1 in $2"; exit 1; }
}
Mark() {  # TREE NAME: the tree's text header says which tree it is
  echo "inline constexpr const char* kTreeMark = \"$2\";" >>"$1/src/text/cp866.hpp"
}
# The mark of the header a build reaches through its text library's root.
SeenMark() {  # BUILD
  echo '#include "text/cp866.hpp"' |
    timeout 60 c++ -std=c++20 -E -P -I "$1/layers/kalvendo_text" -x c++ - 2>&1 |
    sed -n 's/.*kTreeMark = "\(.*\)".*/\1/p'
}
# Every link of a build resolves inside TREE.
LinksInside() {  # BUILD TREE LABEL
  local tree link target
  tree=$(realpath "$2")
  while IFS= read -r link; do
    target=$(realpath -m "$link")
    case $target in
      "$tree"/*) ;;
      *) fail "$3: $link leads to $target, outside $tree" ;;
    esac
  done < <(find "$1/layers" -type l)
  [ -n "$(find "$1/layers" -type l)" ] || fail "$3: no links in $1/layers"
}
Expect() {  # BUILD WANTED LABEL
  local seen
  seen=$(SeenMark "$1")
  [ "$seen" = "$2" ] || fail "$3: the build includes the header of tree '${seen:-none}', not '$2'"
}

# The first tree, with its build folder inside it.
tar -C "$source_dir" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . |
  (mkdir "$scratch/first" && tar -C "$scratch/first" -xf -)
Mark "$scratch/first" first
Configure "$scratch/first" "$scratch/first/build"
Expect "$scratch/first/build" first "first tree"
LinksInside "$scratch/first/build" "$scratch/first" "first tree"

# A copy of it, build folder and all, configured again where it is.
cp -a "$scratch/first" "$scratch/second"
sed -i 's/kTreeMark = "first"/kTreeMark = "second"/' "$scratch/second/src/text/cp866.hpp"
rm -rf "$scratch/second/build/CMakeCache.txt" "$scratch/second/build/CMakeFiles"
Configure "$scratch/second" "$scratch/second/build"
Expect "$scratch/second/build" second "copied tree"
LinksInside "$scratch/second/build" "$scratch/second" "copied tree"
Expect "$scratch/first/build" first "first tree after the copy"

# The copy moved whole: its links still lead into it, with no configure.
mv "$scratch/second" "$scratch/moved"
Expect "$scratch/moved/build" second "moved tree"
LinksInside "$scratch/moved/build" "$scratch/moved" "moved tree"

# One build folder outside both trees, configured for the first, then
# afresh for the second.
Configure "$scratch/first" "$scratch/outside"
Expect "$scratch/outside" first "outside build, first tree"
rm -rf "$scratch/outside/CMakeCache.txt" "$scratch/outside/CMakeFiles"
Configure "$scratch/moved" "$scratch/outside"
Expect "$scratch/outside" second "outside build, reconfigured for the second tree"
LinksInside "$scratch/outside" "$scratch/moved" "outside build"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "PASS: each build includes its own tree's headers"
