#!/usr/bin/env bash
# Installs what is missing, builds everything (libraries, program, tests, benchmarks) and runs every test.
#
# With --sanitize: builds everything apart from the benchmarks with AddressSanitizer and
# UndefinedBehaviorSanitizer (build/sanitize) and runs the whole suite under them; any report
# fails the run. Further arguments go to ctest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
if [ "${1:-}" = --sanitize ]; then
  shift
  build="$root/build/sanitize"
  prepare "$build"
  # -O1 keeps the suite quick enough; frame pointers and line tables make the reports readable.
  # The sanitizers' checks confuse GCC's flow analysis, which then reports values "maybe used
  # uninitialized" that the ordinary build proves set; that warning stays on there.
  flags="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined -Wno-maybe-uninitialized"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DBRIVOK_TESTS=ON -DBRIVOK_BENCH=OFF "${launcher[@]}" >/dev/null
  cmake --build "$build" -j "$jobs"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
  ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 1800 "$@"
  exit
fi

prepare "$root/build/test"
# Under CI each folder is compiled as one unity batch with precompiled headers: the cheapest cold
# build, and the one that would fail on a file-local name that any two files of a folder share.
# Elsewhere batches stay small, so that an edit recompiles a few files, and headers are not
# precompiled, so that the compiler cache keeps every unit.
batch=8 pch=OFF
if [ "${CI:-}" = true ]; then batch=0 pch=ON; fi
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBRIVOK_TESTS=ON -DBRIVOK_BENCH=ON -DBRIVOK_UNITY_BATCH="$batch" -DBRIVOK_PCH="$pch" \
  "${launcher[@]}" >/dev/null
cmake --build "$root/build/test" -j "$jobs"
ctest --test-dir "$root/build/test" -j "$jobs" --output-on-failure --timeout 600 "$@"
