#!/usr/bin/env bash
# Times picture export of generated drawings as whole programs: `brivok-cli info` (the read alone)
# and `brivok-cli convert` to PNG, PDF and SVG, alternating, and prints for each the median wall
# and CPU time, the time beyond the read, the peak memory and the output's size against the
# DXF's. With CHECK=1 the outputs go through the independent checkers the tests use (qpdf and
# pdftoppm for PDF, rsvg-convert for SVG of fewer than a million elements, librsvg's own limit).
# When python3-matplotlib is installed, the Python DXF library's drawing add-on draws the
# smallest drawing to PNG as a peer.
#
#   bench/export.sh [BUILD_DIR] [ENTITY_COUNT...]     (defaults: build/test, 900000)
#   RUNS=3 (runs of each), CORES=0-7 (taskset list; empty: all), CHECK=0, WORK=/tmp/brivok-export
set -euo pipefail

build=${1:-build/test}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(900000)
runs=${RUNS:-3}
cores=${CORES-0-7}
work=${WORK:-/tmp/brivok-export}
mkdir -p "$work"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
pin=()
[ -n "$cores" ] && pin=(taskset -c "$cores")

run_one() {  # out-file command... -> "wall cpu peak_kb"
  local out="$work/time.txt"
  /usr/bin/time -f '%e %U %S %M' -o "$out" "${pin[@]}" "$@" > /dev/null 2>&1 || { echo "FAIL"; return; }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$out"
}

col() { tr ' ' '\n' <<< "$1" | grep . | median; }

check() {  # format file -> a short verdict
  case $1 in
    pdf)
      qpdf --check "$2" > /dev/null 2>&1 || { echo "qpdf FAILED"; return; }
      pdftoppm -r 10 -png -singlefile "$2" "$work/check" > /dev/null 2>&1 || { echo "qpdf ok, pdftoppm FAILED"; return; }
      echo "qpdf ok, pdftoppm ok" ;;
    svg)
      local n
      n=$(grep -o '<[a-z]' "$2" | wc -l)
      if [ "$n" -ge 1000000 ]; then echo "$n elements: past librsvg's limit, not rendered"; return; fi
      rsvg-convert -w 400 -o "$work/check.png" "$2" > /dev/null 2>&1 && echo "rsvg-convert ok" || echo "rsvg-convert FAILED" ;;
    *) echo "-" ;;
  esac
}

echo "load: $(uptime | sed 's/.*load average: //')"
for n in "${counts[@]}"; do
  file="$work/mixed-$n.dxf"
  [ -f "$file" ] || "$gen" "$n" "$file"
  bytes=$(stat -L -c %s "$file")
  declare -A walls=() cpus=() peaks=() sizes=()
  for ((r = 0; r < runs; r++)); do
    read -r w c k < <(run_one "$cli" info "$file")
    walls[read]+="$w "; cpus[read]+="$c "; peaks[read]+="$k "
    for fmt in png pdf svg; do
      read -r w c k < <(run_one "$cli" convert "$file" "$work/out.$fmt")
      walls[$fmt]+="$w "; cpus[$fmt]+="$c "; peaks[$fmt]+="$k "
      sizes[$fmt]=$(stat -c %s "$work/out.$fmt" 2>/dev/null || echo 0)
    done
  done
  echo
  echo "$n entities, $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB of ASCII DXF (medians of $runs alternating runs, cores ${cores:-all})"
  printf '%-6s %8s %8s %10s %9s %11s %8s  %s\n' step wall_s cpu_s beyond_rd peak_GB output_MB out/dxf check
  rw=$(col "${walls[read]}")
  for s in read png pdf svg; do
    w=$(col "${walls[$s]}"); c=$(col "${cpus[$s]}"); k=$(col "${peaks[$s]}")
    size=${sizes[$s]:-0}
    verdict=-
    [ "$s" != read ] && [ -n "${CHECK:-}" ] && [ "${CHECK}" != 0 ] && verdict=$(check "$s" "$work/out.$s")
    awk -v s="$s" -v w="$w" -v c="$c" -v k="$k" -v rw="$rw" -v size="$size" -v b="$bytes" -v v="$verdict" 'BEGIN {
      printf "%-6s %8.2f %8.2f %10s %9.2f %11s %8s  %s\n", s, w, c, (s == "read" ? "-" : sprintf("%.2f", w - rw)),
             k / 1048576, (s == "read" ? "-" : sprintf("%.1f", size / 1e6)), (s == "read" ? "-" : sprintf("%.2f", size / b)), v }'
  done
  unset walls cpus peaks sizes
done

if /usr/bin/python3 -c 'import ezdxf, matplotlib' 2>/dev/null; then
  small="$work/mixed-4500.dxf"
  [ -f "$small" ] || "$gen" 4500 "$small"
  read -r bw _ _ < <(run_one "$cli" convert "$small" "$work/peer.png")
  read -r pw _ _ < <(run_one /usr/bin/python3 -m ezdxf draw -o "$work/peer-ezdxf.png" "$small")
  echo
  echo "4500 entities to PNG: brivok ${bw} s, the Python DXF library's drawing add-on ${pw} s"
else
  echo
  echo "peer skipped: python3-matplotlib is not installed (the Python DXF library draws with it)"
fi
