#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
cd "${VELTO_BUILD_DIR:-$here/build}"
ctest --no-tests=error --output-on-failure -j "${VELTO_JOBS:-$(nproc)}" "$@"
# The fuzz targets, a build of their own, each for a bounded time ($VELTO_FUZZ_SECONDS, 0 skips).
if [ "${VELTO_FUZZ_SECONDS:-20}" != "0" ]; then
  "$here/scripts/fuzz.sh"
fi
