#!/usr/bin/env bash
# Installs the MCP TypeScript SDK into its own folder with the machine's Node.js, exactly as
# package-lock.json pins it (versions and integrity hashes), then runs client.mjs against
# brivok-cli.
# Usage: run.sh BRIVOK_CLI SDK_DIR. Exit 77 (skipped) without Node.js or npm,
# or when the SDK cannot be installed (no network).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cli="$1" dir="$2"
source "$here/../npm_install.sh"
npm_install "$here" "$dir" @modelcontextprotocol/sdk
# Bare imports resolve from the script's own folder, so it runs beside node_modules.
cp "$here/client.mjs" "$dir/client.mjs"
exec node "$dir/client.mjs" "$cli"
