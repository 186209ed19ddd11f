#!/usr/bin/env bash
# Builds and runs every benchmark under bench/ in a Release build.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export VELTO_BUILD_DIR="${VELTO_BUILD_DIR:-$here/build-release}"
export VELTO_BUILD_TYPE=Release
"$here/scripts/install-deps.sh"
# The benchmarks and the libraries they link; the tests are built and run by scripts/test.sh.
"$here/scripts/build.sh" --target velto_benchmarks
for b in "$VELTO_BUILD_DIR"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
