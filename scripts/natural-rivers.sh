#!/usr/bin/env bash
# Runs the seeds of the natural-river generator (NaturalRivers.DISABLED_Seeds of
# tests/validation/test_natural_rivers.cpp) in several processes side by side and prints one
# line per seed, sorted, and the pass rates by feature over all of them.
#
# usage: scripts/natural-rivers.sh [COUNT [FIRST]]        (default 100 seeds from 0)
#   BUILD_DIR  the build holding validation_tests (default build/test)
#   PROCS      processes (default 7); process i runs the seeds FIRST+i, FIRST+i+PROCS, ...
#   CORES      a core list (8-14, 8,10,12): process i is pinned to the i-th core of it;
#              without it every process keeps this script's affinity
#              (taskset -c 8-14 scripts/natural-rivers.sh pins them all to those cores)
#   TIMEOUT    seconds a seed may run (default 900)
#   OUT        file that keeps the record lines (default a temporary file, named at the end)
#   JSON_DIR   write the seeds' plan descriptions there (river_<seed>.json, for the plan builder
#              and ../shared/plans/run-plans.sh) instead of running them
set -euo pipefail
cd "$(dirname "$0")/.."
COUNT=${1:-100}
FIRST=${2:-0}
BUILD=${BUILD_DIR:-build/test}
PROCS=${PROCS:-7}
BIN=$BUILD/validation_tests
[ -x "$BIN" ] || { echo "no $BIN: build the tests first (./test.sh, or cmake --build $BUILD --target validation_tests)" >&2; exit 2; }
if [ -n "${JSON_DIR:-}" ]; then
  mkdir -p "$JSON_DIR"
  WEP_RIVERS_FIRST=$FIRST WEP_RIVERS_COUNT=$COUNT WEP_RIVERS_JSON=$(cd "$JSON_DIR" && pwd) \
    "$BIN" --gtest_also_run_disabled_tests --gtest_filter=NaturalRivers.DISABLED_Seeds > /dev/null
  echo "wrote $COUNT descriptions from seed $FIRST into $JSON_DIR"
  exit 0
fi
OUT=${OUT:-$(mktemp /tmp/natural-rivers.XXXXXX)}
WORK=$(mktemp -d /tmp/natural-rivers-parts.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

cores=()
if [ -n "${CORES:-}" ]; then
  IFS=, read -ra parts <<< "$CORES"
  for p in "${parts[@]}"; do
    if [[ $p == *-* ]]; then for ((c = ${p%-*}; c <= ${p#*-}; c++)); do cores+=("$c"); done
    else cores+=("$p"); fi
  done
fi

pids=()
for ((i = 0; i < PROCS && i < COUNT; i++)); do
  pin=()
  [ ${#cores[@]} -gt 0 ] && pin=(taskset -c "${cores[$((i % ${#cores[@]}))]}")
  WEP_RIVERS_FIRST=$((FIRST + i)) WEP_RIVERS_COUNT=$((COUNT - i)) WEP_RIVERS_STRIDE=$PROCS \
    WEP_RIVERS_TIMEOUT=${TIMEOUT:-900} OMP_NUM_THREADS=1 \
    "${pin[@]}" "$BIN" --gtest_also_run_disabled_tests --gtest_filter=NaturalRivers.DISABLED_Seeds \
    > "$WORK/part.$i" 2>&1 &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || true; done

grep -h '^RIVER ' "$WORK"/part.* | sort -t= -k2 -n > "$OUT" || true
cat "$OUT"
WEP_RIVERS_LINES=$OUT "$BIN" --gtest_also_run_disabled_tests --gtest_filter=NaturalRivers.DISABLED_Seeds 2>&1 |
  sed -n '/^[0-9]* seeds$/,/^\[  *OK/p' | grep -v '^\[  *OK'
echo "record lines: $OUT"
