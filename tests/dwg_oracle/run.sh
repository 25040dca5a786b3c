#!/usr/bin/env bash
# Installs an independent DWG reader into its own folder with the machine's Node.js, exactly as
# package-lock.json pins it (versions and integrity hashes), then compares its model-space entity
# counts with brivok-cli info for every DWG of the real test files, and has it read every real
# DXF and both sample drawings saved by brivok-cli as DWG of each release, comparing the entity
# data it reads from each with brivok-cli's own reading of that DWG (see compare.py).
# Usage: run.sh BRIVOK_CLI READER_DIR TESTDATA. Exit 77 (skipped) without Node.js, npm or
# python3, or when the reader cannot be installed (no network).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="$1" dir="$2" testdata="$3"
python=/usr/bin/python3
[ -x "$python" ] || python="$(command -v python3 || true)"
if [ -z "$python" ]; then
  echo "skipped: python3 is needed" >&2
  exit 77
fi
source "$here/../npm_install.sh"
npm_install "$here" "$dir" @mlightcad/libredwg-web
# Bare imports resolve from the script's own folder, so it runs beside node_modules.
cp "$here/oracle.mjs" "$dir/oracle.mjs"
exec "$python" "$here/compare.py" "$cli" "$dir" "$testdata"
