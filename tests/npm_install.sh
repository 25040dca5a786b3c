# Sourced by the Node.js-based test runners. npm_install HERE DIR PACKAGE installs the packages
# that HERE/package-lock.json pins (versions and integrity hashes) into DIR, unless DIR already
# holds exactly that install. Exits 77 (skipped) without Node.js or npm, or when the install
# fails (no network).
npm_install() {
  local here="$1" dir="$2" package="$3"
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    echo "skipped: Node.js and npm are needed" >&2
    exit 77
  fi
  mkdir -p "$dir"
  if ! cmp -s "$here/package-lock.json" "$dir/package-lock.json" || [ ! -d "$dir/node_modules/$package" ]; then
    cp "$here/package.json" "$here/package-lock.json" "$dir/"
    if ! (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts --silent >/dev/null); then
      echo "skipped: cannot install $package" >&2
      exit 77
    fi
  fi
}
