#!/usr/bin/env bash
# Installs the MCP TypeScript SDK into its own folder with the machine's Node.js, exactly as
# package-lock.json pins it (versions and integrity hashes), then runs client.mjs against
# brivok-cli.
# Usage: run.sh BRIVOK_CLI SDK_DIR. Exit 77 (skipped) without Node.js or npm,
# or when the SDK cannot be installed (no network).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="$1" dir="$2"
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "skipped: Node.js and npm are needed" >&2
  exit 77
fi
mkdir -p "$dir"
if ! cmp -s "$here/package-lock.json" "$dir/package-lock.json" || [ ! -d "$dir/node_modules/@modelcontextprotocol/sdk" ]; then
  cp "$here/package.json" "$here/package-lock.json" "$dir/"
  if ! (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts --silent >/dev/null); then
    echo "skipped: cannot install @modelcontextprotocol/sdk" >&2
    exit 77
  fi
fi
# Bare imports resolve from the script's own folder, so it runs beside node_modules.
cp "$here/client.mjs" "$dir/client.mjs"
exec node "$dir/client.mjs" "$cli"
