#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The tests of the shared PostgreSQL
# backend get a private cluster of their own for the run (stopped and removed at the end), and
# must run: none of them may skip for want of a server here.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
cluster="$("$here/scripts/pg-cluster.sh" start)"
eval "$cluster"
trap '"$here/scripts/pg-cluster.sh" stop "$VELTO_PG_DIR"' EXIT
export VELTO_PG_REQUIRED=1
cd "${VELTO_BUILD_DIR:-$here/build}"
ctest --no-tests=error --output-on-failure -j "${VELTO_JOBS:-$(nproc)}" "$@"
# The fuzz targets, a build of their own, each for a bounded time ($VELTO_FUZZ_SECONDS, 0 skips).
if [ "${VELTO_FUZZ_SECONDS:-20}" != "0" ]; then
  "$here/scripts/fuzz.sh"
fi
