#!/usr/bin/env bash
# Builds the engine (Release) and runs it on the bundled example plan.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build/release}
GEN=()
command -v ninja >/dev/null && GEN=(-G Ninja)
cmake -S . -B "$BUILD" "${GEN[@]}" -DCMAKE_BUILD_TYPE=Release -DWEP_BUILD_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)"
exec "$BUILD/WepUnsteady" "$@"
