#!/usr/bin/env bash
# scripts/fuzz.sh with stand-ins for the set-up, cmake and the programs it builds: each fuzz run
# starts in an empty folder of its own, which is also its settings folder, and the seeds are made
# again once the seed program was built anew.
set -euo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root/scripts" "$work/bin" "$work/testdata" "$work/programs"
cp "$src/scripts/common.sh" "$src/scripts/fuzz.sh" "$work/root/scripts/"
for t in bash dirname mkdir rm mv cp cat grep ls touch chmod; do ln -s "$(command -v "$t")" "$work/bin/$t"; done
sh="$work/bin/bash"
echo 'exit 0' > "$work/root/scripts/setup.sh"

# The fuzz program notes where it runs, what it finds there and its settings folder, then
# leaves a file behind; the seed program notes each time it runs.
cat > "$work/programs/fuzz_command_json" <<END
#!$sh
echo "\$PWD|\$(ls)|\$BRIVOK_CONFIG_DIR" >> "$work/runs"
echo > left
END
cat > "$work/programs/fuzz_seeds" <<END
#!$sh
mkdir -p "\$1/command_json"
echo >> "$work/seeded"
END
# The build puts the fuzz program in place each time, the seed program only when asked to.
cat > "$work/bin/cmake" <<END
#!$sh
[ "\$1" = --build ] || exit 0
mkdir -p "\$2/fuzz"
cp "$work/programs/fuzz_command_json" "\$2/fuzz/"
if [ ! -e "\$2/fuzz/fuzz_seeds" ] || [ -e "$work/new-seeds" ]; then
  rm -f "$work/new-seeds"
  cp "$work/programs/fuzz_seeds" "\$2/fuzz/"
fi
END
chmod +x "$work/bin/cmake" "$work/programs/"*

run() {
  env -i PATH="$work/bin" HOME="$work" BRIVOK_JOBS=2 BRIVOK_TESTDATA="$work/testdata" \
    "$sh" "$work/root/scripts/fuzz.sh" command_json 1 >/dev/null
}
run
run
touch "$work/new-seeds"
run

fail=0
scratch="$work/root/build/fuzz/scratch/command_json"
expected="$scratch||$scratch"
while read -r line; do
  if [ "$line" != "$expected" ]; then
    echo "a fuzz run started as '$line', not '$expected'" >&2
    fail=1
  fi
done < "$work/runs"
seeded="$(grep -c '' "$work/seeded")"
if [ "$seeded" != 2 ]; then
  echo "the seeds were made $seeded times, not twice (at the first run and for the new seed program)" >&2
  fail=1
fi
[ "$fail" = 0 ] && echo "ok: $(grep -c '' "$work/runs") runs, each in an empty folder of its own; seeds made $seeded times"
exit "$fail"
