#!/usr/bin/env bash
# The slow checks, after the ordinary test run: the whole test suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, every fuzz target for a
# while on a copy of its seed corpus, and a long run of passes under
# valgrind with the resident memory it ends with. Each step prints one
# summary line; the script exits non-zero if any step failed.
#
# usage: tools/deep_checks.sh [sanitizers] [fuzz] [long]   (default: all three;
#        after tools/setup.sh test, which calls it)
#   FUZZ_SECONDS      how long each fuzz target runs (default 60)
#   VALGRIND_PASSES   passes in the run under valgrind (default 2000)
#   LONG_RUN_SLACK_KIB how much more memory the last of 10000 passes may hold
#                     than pass 1000 did (default 512)
#   KALVENDO_DEEP_DIR where the build directories go (default: the source tree)
set -uo pipefail

steps=" ${*:-sanitizers fuzz long} "
for step in $steps; do
  case "$step" in
    sanitizers|fuzz|long) ;;
    *) echo "usage: $0 [sanitizers] [fuzz] [long]" >&2; exit 2 ;;
  esac
done
wants() { [[ $steps == *" $1 "* ]]; }

top=$(cd "$(dirname "$0")/.." && pwd)
builds=${KALVENDO_DEEP_DIR:-$top}
fuzz_seconds=${FUZZ_SECONDS:-60}
valgrind_passes=${VALGRIND_PASSES:-2000}
long_run_slack=${LONG_RUN_SLACK_KIB:-512}
jobs=$(nproc 2>/dev/null || echo 2)

# What tools/setup.sh test has not installed already: Debian 12's own clang
# and its sanitizer and fuzzer run-times.
packages=(clang-14 libclang-rt-14-dev valgrind)
symbolizer() {
  for candidate in /usr/lib/llvm-14/bin/llvm-symbolizer /usr/bin/llvm-symbolizer /usr/lib/llvm-*/bin/llvm-symbolizer; do
    [ -x "$candidate" ] && { echo "$candidate"; return 0; }
  done
  return 1
}
# Without it clang's sanitizers print stacks of bare addresses.
symbolizer >/dev/null || packages+=(llvm-14)
bash "$top/tools/apt_install.sh" "${packages[@]}" || {
  echo "deep_checks: could not install ${packages[*]}" >&2
  exit 1
}

ASAN_SYMBOLIZER_PATH=$(symbolizer) && export ASAN_SYMBOLIZER_PATH
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
summaries=()
# step_result NAME STATUS DETAIL: records and prints one summary line.
step_result() {
  local line
  if [ "$2" -eq 0 ]; then
    line="deep_checks: PASS $1${3:+ ($3)}"
    passed=$((passed + 1))
  else
    line="deep_checks: FAIL $1${3:+ ($3)}"
    failed=$((failed + 1))
  fi
  summaries+=("$line")
  echo "$line"
}

# log_tail FILE: the end of a log, for a failed step.
log_tail() { tail -n 60 "$1" | sed 's/^/  | /'; }

# --- (a) The test suite built with the sanitizers.
if wants sanitizers; then
  asan=$builds/build-asan
  echo "== Sanitizer build in $asan"
  if cmake -S "$top" -B "$asan" -DBUILD_TESTING=ON -DKALVENDO_SANITIZE=ON >"$work/asan-configure.log" 2>&1 &&
    cmake --build "$asan" -j"$jobs" >"$work/asan-build.log" 2>&1; then
    # Leaks count everywhere except in the tests that run the program in a
    # real X server (and the installed package): the X11, D-Bus and video
    # driver libraries SDL loads keep allocations to the end. There faketime
    # is preloaded ahead of the sanitizer run-time, which is harmless.
    display_labels='sdl|x11|package'
    status=0
    # The page's lint runs no program (and its ESLint is the main tree's).
    ctest --test-dir "$asan" --output-on-failure -j"$jobs" -LE "$display_labels" -E '^kalvendo_web_lint$' \
      >"$work/asan-ctest.log" 2>&1 || status=$?
    ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 ctest --test-dir "$asan" --output-on-failure \
      -L "$display_labels" >"$work/asan-ctest-display.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { log_tail "$work/asan-ctest.log"; log_tail "$work/asan-ctest-display.log"; }
    counts=$(sed -n 's/.* \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' "$work/asan-ctest.log" \
      "$work/asan-ctest-display.log" | awk '{f += $1; n += $2} END {print n " tests, " f " failed"}')
    step_result "sanitizer test suite" "$status" "$counts"
  else
    log_tail "$work/asan-configure.log"
    log_tail "$work/asan-build.log"
    step_result "sanitizer test suite" 1 "build failed"
  fi
fi

# --- (b) The fuzz targets, each on a scratch copy of its seed corpus, so
# nothing new is written into the committed one.
if wants fuzz; then
  fuzz=$builds/build-fuzz
  targets=(fuzz_line_editor fuzz_integer fuzz_program fuzz_terminal_keys)
  echo "== Fuzz build in $fuzz"
  if cmake -S "$top" -B "$fuzz" -DCMAKE_CXX_COMPILER=clang++-14 -DKALVENDO_FUZZ=ON -DKALVENDO_SANITIZE=ON \
    -DBUILD_TESTING=OFF >"$work/fuzz-configure.log" 2>&1 &&
    cmake --build "$fuzz" -j"$jobs" --target "${targets[@]}" >"$work/fuzz-build.log" 2>&1; then
    for target in "${targets[@]}"; do
      corpus=$work/corpus-$target
      artifacts=$fuzz/artifacts/$target
      mkdir -p "$corpus" "$artifacts"
      cp "$top/fuzz/corpus/$target"/* "$corpus/"
      echo "== $target for $fuzz_seconds s"
      status=0
      (cd "$work" && "$fuzz/fuzz/$target" -max_total_time="$fuzz_seconds" -timeout=30 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus") >"$work/$target.log" 2>&1 || status=$?
      runs=$(grep -o 'Done [0-9]* runs' "$work/$target.log" | grep -o '[0-9]*')
      if [ "$status" -ne 0 ]; then
        log_tail "$work/$target.log"
        step_result "$target" "$status" "found a fault after ${runs:-?} inputs; the input is in $artifacts"
      else
        step_result "$target" 0 "${runs:-?} inputs in $fuzz_seconds s, no fault"
      fi
    done
  else
    log_tail "$work/fuzz-configure.log"
    log_tail "$work/fuzz-build.log"
    step_result "fuzz targets" 1 "build failed"
  fi
fi

# --- (c) A long run of passes: resident memory over 10000 passes, then a
# shorter run under valgrind for leaks and bad reads or writes. Memory must
# stay flat once the run is warm: the last pass may hold only a little more
# than pass 1000 did, not what every pass keeps.
if wants long; then
  long=$builds/build-long
  echo "== Long runs, built in $long"
  if cmake -S "$top" -B "$long" -DBUILD_TESTING=ON -DKALVENDO_SANITIZE=OFF >"$work/long-configure.log" 2>&1 &&
    cmake --build "$long" -j"$jobs" --target kalvendo_long_run >"$work/long-build.log" 2>&1; then
    status=0
    "$long/bench/kalvendo_long_run" 10000 >"$work/long-run.log" 2>&1 || status=$?
    cat "$work/long-run.log"
    first=$(sed -n 's/^after pass  1000: resident *\([0-9]*\) KiB$/\1/p' "$work/long-run.log")
    last=$(sed -n 's/^after pass 10000: resident *\([0-9]*\) KiB$/\1/p' "$work/long-run.log")
    detail="resident ${first:-?} KiB after pass 1000, ${last:-?} KiB after pass 10000"
    if [ -z "$first" ] || [ -z "$last" ]; then
      status=1
      detail="$detail: no figures to judge"
    elif [ $((last - first)) -gt "$long_run_slack" ]; then
      status=1
      detail="$detail: grew by $((last - first)) KiB, more than $long_run_slack"
    fi
    step_result "10000 passes in one run" "$status" "$detail"

    status=0
    valgrind --leak-check=full --error-exitcode=1 "$long/bench/kalvendo_long_run" "$valgrind_passes" \
      >"$work/valgrind.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || log_tail "$work/valgrind.log"
    grep -E 'in use at exit|definitely lost|no leaks are possible|ERROR SUMMARY|passes, exit status' "$work/valgrind.log" | sed 's/^==[0-9]*== */  /'
    errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$work/valgrind.log")
    step_result "$valgrind_passes passes under valgrind" "$status" "${errors:-?} errors"
  else
    log_tail "$work/long-configure.log"
    log_tail "$work/long-build.log"
    step_result "long runs" 1 "build failed"
  fi
fi

echo
for line in "${summaries[@]}"; do echo "$line"; done
echo "deep_checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
