#!/usr/bin/env bash
# Builds one libFuzzer program and runs it: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#
# TARGET is an entry point of fuzz/entries.hpp (dxf_ascii, dxf_binary, dwg, command_json,
# command_line, mcp_request, font, hatch_pattern, linetype). The build (build/fuzz) uses Debian's
# clang with coverage instrumentation, AddressSanitizer and UndefinedBehaviorSanitizer; the
# packages are installed when missing. The corpus grows in build/fuzz/corpus/TARGET from seeds
# made of ../shared/testdata, the sample drawings, the hand-written seeds of fuzz/seeds/TARGET,
# fonts for `font`, and every kept regression input of fuzz/regressions/TARGET.
#
# A crash, a hang, a leak or a sanitizer report stops the run and leaves the input in
# build/fuzz/findings/TARGET/. Mend the fault, then keep the input as
# fuzz/regressions/TARGET/<short name>: the ordinary test suite replays every file there.
#
# Not part of CI: it is a tool for finding faults, run by hand (one or two at a time on a shared
# machine; each takes one core).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

targets=(dxf_ascii dxf_binary dwg command_json command_line mcp_request font hatch_pattern linetype)
if [ $# -lt 2 ] || ! printf '%s\n' "${targets[@]}" | grep -qx "$1" || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]" >&2
  echo "targets: ${targets[*]}" >&2
  exit 2
fi
target="$1"
seconds="$2"
shift 2

# clang 16 is the oldest of Debian's that compiles the C++23 library this code uses.
clang_version=16
bash "$root/scripts/setup.sh" clang-$clang_version libclang-rt-$clang_version-dev

build="$root/build/fuzz"
# libstdc++ 12 offers std::expected only to compilers that announce C++20 concepts in full;
# clang 16 implements what <expected> needs but does not announce it.
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
flags="$flags -U__cpp_concepts -D__cpp_concepts=202002L"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_COMPILER=clang-$clang_version -DCMAKE_CXX_COMPILER=clang++-$clang_version \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags -Wno-unused-command-line-argument" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DBRIVOK_TESTS=OFF -DBRIVOK_BENCH=OFF -DBRIVOK_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$jobs" --target "fuzz_$target" fuzz_seeds

# The real files sit beside the repository, one folder further up from a worktree.
testdata="${BRIVOK_TESTDATA:-$root/../shared/testdata}"
[ -d "$testdata" ] || testdata="$root/../../shared/testdata"
seeds="$build/seeds"
# Made again by a seed program built since: the inputs it makes follow the entry points' forms.
if [ ! -d "$seeds" ] || [ "$build/fuzz/fuzz_seeds" -nt "$seeds" ]; then
  rm -rf "$seeds.tmp"
  ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_seeds" "$seeds.tmp" "$testdata"
  rm -rf "$seeds"
  mv "$seeds.tmp" "$seeds"
fi
dirs=()
[ -d "$seeds/$target" ] && dirs+=("$seeds/$target")
[ -d "$root/fuzz/seeds/$target" ] && dirs+=("$root/fuzz/seeds/$target")
[ -d "$root/fuzz/regressions/$target" ] && dirs+=("$root/fuzz/regressions/$target")
if [ "$target" = font ]; then
  fonts="$build/font-seeds"
  mkdir -p "$fonts"
  for f in DejaVuSans.ttf DejaVuSansMono.ttf DejaVuSerif-Bold.ttf; do
    [ -f "/usr/share/fonts/truetype/dejavu/$f" ] && cp -u "/usr/share/fonts/truetype/dejavu/$f" "$fonts/"
  done
  dirs+=("$fonts")
fi
corpus="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"

# Commands that write files (a table export, a plotter configuration) write them where the input
# says: the run has a folder of its own for them, emptied at each start, as its working and
# settings folder, so that nothing lands in the build or in the user's settings (a path among
# the libFuzzer options is therefore read from there: give it whole).
scratch="$build/scratch/$target"
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"
export BRIVOK_CONFIG_DIR="$scratch"

# A hang is an input that takes longer than 30 s; more than 2 GiB of memory is a blow-up.
exec "$build/fuzz/fuzz_$target" "$corpus" "${dirs[@]}" \
  -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$@"
