#!/usr/bin/env bash
# Opens the same generated drawings with brivok-cli (`info`), the Debian C++ parse-only DXF
# library (libdxflib-dev, through bench/tools/dxflib_count.cpp) and the Debian Python DXF library
# (python3-ezdxf), and prints for each the median wall and CPU time of alternating runs, the rate
# and the peak memory, and each peer's time over Brivok's. A peer that is not installed is skipped.
#
#   bench/peers.sh [BUILD_DIR] [ENTITY_COUNT...]     (defaults: build/test, 90000 900000)
#   RUNS=3 (runs of each program per drawing), SKIP_PY=1 (no Python peer), WORK=/tmp/brivok-peers
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/test}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(90000 900000)
runs=${RUNS:-3}
work=${WORK:-/tmp/brivok-peers}
mkdir -p "$work"

cli="$build/cli/brivok-cli"
gen="$build/bench/brivok_make_dxf"
for f in "$cli" "$gen"; do
  [ -x "$f" ] || { echo "missing $f (build brivok-cli and brivok_make_dxf first)" >&2; exit 1; }
done

peers=(brivok)
if [ -f /usr/include/dxflib/dl_dxf.h ]; then
  g++ -O2 -o "$work/dxflib_count" "$here/tools/dxflib_count.cpp" -ldxflib && peers+=(dxflib)
else
  echo "skipped dxflib: libdxflib-dev is not installed" >&2
fi
if [ -z "${SKIP_PY:-}" ] && /usr/bin/python3 -c 'import ezdxf' 2>/dev/null; then
  peers+=(ezdxf)
else
  echo "skipped ezdxf: python3-ezdxf is not installed (or SKIP_PY is set)" >&2
fi

run_one() {  # peer file -> "wall cpu peak_kb"
  local out="$work/time.txt" cmd
  case $1 in
    brivok) cmd=("$cli" info "$2") ;;
    dxflib) cmd=("$work/dxflib_count" "$2") ;;
    ezdxf) cmd=(/usr/bin/python3 -c 'import sys, ezdxf; print(len(ezdxf.readfile(sys.argv[1]).modelspace()))' "$2") ;;
  esac
  /usr/bin/time -f '%e %U %S %M' -o "$out" "${cmd[@]}" > /dev/null 2>&1 || { echo "FAIL"; return; }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$out"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for n in "${counts[@]}"; do
  file="$work/mixed-$n.dxf"
  [ -f "$file" ] || "$gen" "$n" "$file"
  mb=$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f", b / 1e6 }')
  declare -A walls=() cpus=() peaks=()
  for ((r = 0; r < runs; r++)); do
    for p in "${peers[@]}"; do
      read -r w c k < <(run_one "$p" "$file")
      walls[$p]+="$w "
      cpus[$p]+="$c "
      peaks[$p]+="$k "
    done
  done
  echo
  echo "$n entities, $mb MB of ASCII DXF (medians of $runs alternating runs)"
  printf '%-8s %9s %9s %9s %10s %12s %12s\n' program wall_s cpu_s MB/s peak/file wall/brivok cpu/brivok
  bw=$(tr ' ' '\n' <<< "${walls[brivok]}" | grep . | median)
  bc=$(tr ' ' '\n' <<< "${cpus[brivok]}" | grep . | median)
  for p in "${peers[@]}"; do
    w=$(tr ' ' '\n' <<< "${walls[$p]}" | grep . | median)
    c=$(tr ' ' '\n' <<< "${cpus[$p]}" | grep . | median)
    k=$(tr ' ' '\n' <<< "${peaks[$p]}" | grep . | median)
    awk -v p="$p" -v w="$w" -v c="$c" -v k="$k" -v mb="$mb" -v bw="$bw" -v bc="$bc" 'BEGIN {
      printf "%-8s %9.2f %9.2f %9.1f %10.2f %12.2f %12.2f\n", p, w, c, (w > 0 ? mb / w : 0), k / 1000 / mb,
             (bw > 0 ? w / bw : 0), (bc > 0 ? c / bc : 0) }'
  done
  unset walls cpus peaks
done
