#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build-fuzz/ (or $VELTO_FUZZ_BUILD_DIR) and runs each one from its seeds in fuzz/corpus/ for
# $VELTO_FUZZ_SECONDS seconds (default 20), $VELTO_FUZZ_PARALLEL at a time (default 2). Fails when
# a target crashes, a sanitizer reports, an input runs too long or a target does not finish.
#   scripts/fuzz.sh [target…]    only the targets named
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELTO_FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${VELTO_FUZZ_SECONDS:-20}"
parallel="${VELTO_FUZZ_PARALLEL:-2}"
jobs="${VELTO_JOBS:-$(nproc)}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(cd "$here/fuzz/corpus" && ls))
fi

generator=()
if command -v ninja >/dev/null 2>&1 && [ ! -f "$build/Makefile" ]; then generator=(-G Ninja); fi
CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" "${generator[@]}" -DVELTO_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=Fuzz >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

runs="$build/runs"
rm -rf "$runs"
mkdir -p "$runs"
run_one() {
  local t="$1"
  # New inputs go to a scratch folder; the committed seeds are only read.
  mkdir -p "$runs/$t/corpus" "$runs/$t/artifacts"
  if timeout -k 10 $((seconds + 60)) "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$runs/$t/artifacts/" \
      "$runs/$t/corpus" "$here/fuzz/corpus/$t" >"$runs/$t/log" 2>&1; then
    echo "fuzz $t: $(grep -h -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$runs/$t/log" | grep -o '[0-9]*$') runs, no fault"
  else
    echo "fuzz $t: FAILED (log: $runs/$t/log)"
    tail -n 40 "$runs/$t/log"
    return 1
  fi
}
export -f run_one
export build runs seconds here
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one {}'
