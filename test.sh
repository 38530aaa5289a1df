#!/usr/bin/env bash
# Installs missing dependencies, configures the checked test build, builds the engine,
# the tools and the tests, and runs the tests. The benchmarks are left out: no test runs
# them and their timings mean nothing in a checked build (they are built and run in a
# build of their own, see README).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build/test}
JOBS=${JOBS:-$(nproc)}
GEN=()
command -v ninja >/dev/null && GEN=(-G Ninja)
cmake -S . -B "$BUILD" "${GEN[@]}" -DCMAKE_BUILD_TYPE=Release -DWEP_CHECKS=ON -DWEP_BUILD_BENCH=OFF
cmake --build "$BUILD" -j "$JOBS"
cd "$BUILD"
# Every test executable once whole (the `<layer>.whole` tests) and every test alone in
# a fresh process of its own (the `<layer>.alone.<k>` shards: the test main forks one
# child per test before any test ran), so that a test that depends on the state
# another one left behind fails here.
# The timeout stops a test that hangs; the longest, the validation suite run whole in one
# process, takes about 7 minutes on one core of a loaded machine, so a hang is told apart from
# it with room to spare on a two-core machine.
ctest --output-on-failure -j "$JOBS" --timeout 1500
