# Shared by the whole-program timing scripts: the programs of a build and the median of a list.
# Sourced after `build` is set; sets `cli` and `gen`.

cli="$build/cli/brivok-cli"
gen="$build/bench/brivok_make_dxf"
for f in "$cli" "$gen"; do
  [ -x "$f" ] || { echo "missing $f (build brivok-cli and brivok_make_dxf first)" >&2; exit 1; }
done

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
