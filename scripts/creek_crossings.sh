#!/usr/bin/env bash
# Runs the seeded creek crossings of the validation suite (tests/validation/creek_crossings.h),
# each seed as a culvert family and as an inline structure, in a few shards at once, and prints
# one line per run and the failures, held to every threshold of the test (WEP_CREEK_STRICT=1;
# STRICT=0 holds them to finishing and direction only, as CI does).
# Usage: scripts/creek_crossings.sh [FIRST [COUNT [SHARDS]]]   (default 1 50 4)
#   BUILD_DIR  the test build (default build/test); PLANS=DIR also writes each plan there
#   (descriptions for tools/planbuilder); CORES pins the shards (taskset list, default none);
#   EXIT_LOSS=K runs the variant whose barrels have the exit loss K (default 1)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
first=${1:-1}; count=${2:-50}; shards=${3:-4}
exe=${BUILD_DIR:-$root/build/test}/validation_tests
[ -x "$exe" ] || { echo "no $exe (build the tests first)" >&2; exit 1; }
out=$(mktemp -d)
pin=(); [ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")
[ -n "${PLANS:-}" ] && export WEP_CREEK_PLANS=$PLANS
[ -n "${EXIT_LOSS:-}" ] && export WEP_CREEK_EXIT_LOSS=$EXIT_LOSS
per=$(( (count + shards - 1) / shards ))
for ((k = 0; k < shards; ++k)); do
  f=$(( first + k * per )); n=$per
  (( f + n > first + count )) && n=$(( first + count - f ))
  (( n > 0 )) || continue
  WEP_CREEK_STRICT=${STRICT:-1} WEP_CREEK_FIRST=$f WEP_CREEK_COUNT=$n "${pin[@]}" "$exe" \
    --gtest_filter='CreekCrossings.SeededCrossingsFinishConserveAndFlowDownstream' > "$out/$k.txt" 2>&1 &
done
wait
cat "$out"/*.txt | grep '^CREEK' | sort -k2,2n -k3,3
echo "runs: $(cat "$out"/*.txt | grep -c '^CREEK'), failed checks: $(cat "$out"/*.txt | grep -c 'Failure')"
cat "$out"/*.txt | grep -B1 -A4 'Failure' | grep -v '^--$' | head -200
rm -rf "$out"
