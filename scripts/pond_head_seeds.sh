#!/usr/bin/env bash
# Runs the seeded generator of ponds heading reaches (tests/validation/test_pond_head_reach.cpp)
# over many seeds and prints one line per plan: its exit status, its volume accounting error,
# its steps at the iteration limit and what the plan holds; then the worst error and how many
# plans missed the norm (exit 0 and an error below 0.05 %).
# Usage: scripts/pond_head_seeds.sh [count] [first] [build dir]   (default 30 seeds from 1,
#        build/test: the test build that ./test.sh configures)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-30}
first=${2:-1}
build=${3:-$root/build/test}
bin=$build/validation_tests
[ -x "$bin" ] || { echo "no $bin (build the tests first: ./test.sh)" >&2; exit 1; }
out=$(WEP_POND_HEAD_SEEDS=$count WEP_POND_HEAD_FIRST=$first OMP_NUM_THREADS=1 \
      "$bin" --gtest_filter=PondHeadReach.SeededPlansFinishAndKeepTheirVolume 2>&1 || true)
echo "$out" | grep '^POND-HEAD'
echo "$out" | grep '^POND-HEAD' | awk '
  { n++; st = $4; if ($6 == "nan" || $6 == "-nan") { bad++; next }
    e = $6 + 0; if (e < 0) e = -e; if (st != 0 || e >= 0.05) bad++; if (e > worst) worst = e }
  END { printf "%d plans, worst volume error of those that finished %.4g %%, %d outside the norm\n", n, worst, bad + 0 }'
