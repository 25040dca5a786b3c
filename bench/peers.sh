#!/usr/bin/env bash
# Opens the same generated drawings with brivok-cli (`info`), the Debian C++ parse-only DXF
# library (libdxflib-dev, through bench/tools/dxflib_count.cpp) and the Debian Python DXF library
# (python3-ezdxf), and prints for each the median wall and CPU time of alternating runs, the rate
# and the peak memory, and each peer's time over Brivok's. Then the saves: the drawing written
# again as DXF (brivok-cli `convert`; with PY_SAVE=1 also the Python library's `saveas`, after the
# `audit` it needs to write the generated drawings, slow on large ones), and as DWG and that DWG
# opened again (Brivok alone; the peers read no DWG), each with its rate: bytes written over the
# whole process's time less the opening's, and DWG bytes read over the DWG opening's time. A peer
# that is not installed is skipped.
#
#   bench/peers.sh [BUILD_DIR] [ENTITY_COUNT...]     (defaults: build/test, 90000 900000)
#   RUNS=3 (runs of each program per drawing), SKIP_PY=1 (no Python peer), SKIP_SAVE=1 (no saves),
#   PY_SAVE=1 (the Python library's save too),
#   CPUS=0-7 (each program run under taskset on those cores), WORK=/tmp/brivok-peers
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/test}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(90000 900000)
runs=${RUNS:-3}
work=${WORK:-/tmp/brivok-peers}
mkdir -p "$work"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

pin=()
[ -n "${CPUS:-}" ] && pin=(taskset -c "$CPUS")

peers=(brivok)
if [ -f /usr/include/dxflib/dl_dxf.h ]; then
  g++ -O2 -o "$work/dxflib_count" "$here/tools/dxflib_count.cpp" -ldxflib && peers+=(dxflib)
else
  echo "skipped dxflib: libdxflib-dev is not installed" >&2
fi
python=no
if [ -z "${SKIP_PY:-}" ] && /usr/bin/python3 -c 'import ezdxf' 2>/dev/null; then
  peers+=(ezdxf)
  python=yes
else
  echo "skipped ezdxf: python3-ezdxf is not installed (or SKIP_PY is set)" >&2
fi

# One run of a job on a drawing file -> "wall cpu peak_kb".
run_one() {
  local out="$work/time.txt" cmd
  case $1 in
    brivok) cmd=("$cli" info "$2") ;;
    dxflib) cmd=("$work/dxflib_count" "$2") ;;
    ezdxf) cmd=(/usr/bin/python3 -c 'import sys, ezdxf; print(len(ezdxf.readfile(sys.argv[1]).modelspace()))' "$2") ;;
    brivok-save) cmd=("$cli" convert "$2" "$work/saved.dxf") ;;
    ezdxf-save) cmd=(/usr/bin/python3 -c 'import sys, ezdxf; d = ezdxf.readfile(sys.argv[1]); d.audit(); d.saveas(sys.argv[2])' "$2" "$work/saved-ezdxf.dxf") ;;
    brivok-dwg-save) cmd=("$cli" convert "$2" "$work/saved.dwg") ;;
    brivok-dwg-open) cmd=("$cli" info "$work/saved.dwg") ;;
  esac
  /usr/bin/time -f '%e %U %S %M' -o "$out" "${pin[@]}" "${cmd[@]}" > /dev/null 2>&1 || { echo "FAIL"; return; }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$out"
}

mb_of() { awk -v b="$(stat -L -c %s "$1")" 'BEGIN { printf "%.1f", b / 1e6 }'; }

# Runs the jobs alternately, `runs` times each, on one file; leaves medians in w[], c[], k[].
declare -A w=() c=() k=()
measure() {
  local file=$1
  shift
  declare -A walls=() cpus=() peaks=()
  for ((r = 0; r < runs; r++)); do
    for j in "$@"; do
      read -r a b p < <(run_one "$j" "$file")
      walls[$j]+="$a "
      cpus[$j]+="$b "
      peaks[$j]+="$p "
    done
  done
  for j in "$@"; do
    w[$j]=$(tr ' ' '\n' <<< "${walls[$j]}" | grep . | median)
    c[$j]=$(tr ' ' '\n' <<< "${cpus[$j]}" | grep . | median)
    k[$j]=$(tr ' ' '\n' <<< "${peaks[$j]}" | grep . | median)
  done
}

for n in "${counts[@]}"; do
  file="$work/mixed-$n.dxf"
  [ -f "$file" ] || "$gen" "$n" "$file"
  mb=$(mb_of "$file")
  measure "$file" "${peers[@]}"
  echo
  echo "$n entities, $mb MB of ASCII DXF: open (medians of $runs alternating runs; load $(cut -d' ' -f1-3 /proc/loadavg))"
  printf '%-8s %9s %9s %9s %10s %12s %12s\n' program wall_s cpu_s MB/s peak/file wall/brivok cpu/brivok
  for p in "${peers[@]}"; do
    awk -v p="$p" -v w="${w[$p]}" -v c="${c[$p]}" -v k="${k[$p]}" -v mb="$mb" -v bw="${w[brivok]}" -v bc="${c[brivok]}" 'BEGIN {
      printf "%-8s %9.2f %9.2f %9.1f %10.2f %12.2f %12.2f\n", p, w, c, (w > 0 ? mb / w : 0), k / 1000 / mb,
             (bw > 0 ? w / bw : 0), (bc > 0 ? c / bc : 0) }'
  done
  [ -n "${SKIP_SAVE:-}" ] && continue

  jobs=(brivok brivok-save brivok-dwg-save)
  py_save=no
  if [ "$python" = yes ] && [ -n "${PY_SAVE:-}" ]; then
    jobs+=(ezdxf ezdxf-save)
    py_save=yes
  fi
  measure "$file" "${jobs[@]}"
  measure "$file" brivok-dwg-open
  out_mb=$(mb_of "$work/saved.dxf")
  dwg_mb=$(mb_of "$work/saved.dwg")
  echo
  echo "$n entities: saves (whole processes; rates over the time less the opening's; load $(cut -d' ' -f1-3 /proc/loadavg))"
  printf '%-16s %9s %9s %10s %9s %10s %12s\n' job wall_s cpu_s MB MB/s peak/file wall/brivok
  show() {  # job, output MB, opening job whose time comes off (or "-"), reference job for the ratio
    awk -v j="$1" -v w="${w[$1]}" -v c="${c[$1]}" -v k="${k[$1]}" -v o="$2" -v open="${w[$3]:-0}" -v mb="$mb" \
        -v ref="${w[$4]:-0}" 'BEGIN {
      t = w - open
      printf "%-16s %9.2f %9.2f %10.1f %9.1f %10.2f %12s\n", j, w, c, o, (t > 0 ? o / t : 0), k / 1000 / mb,
             (ref > 0 ? sprintf("%.2f", w / ref) : "-") }'
  }
  show brivok-save "$out_mb" brivok brivok-save
  if [ "$py_save" = yes ]; then
    show ezdxf-save "$(mb_of "$work/saved-ezdxf.dxf")" ezdxf brivok-save
  fi
  show brivok-dwg-save "$dwg_mb" brivok brivok-dwg-save
  show brivok-dwg-open "$dwg_mb" - brivok-dwg-open
  unset -f show
done
