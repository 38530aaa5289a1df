#!/usr/bin/env bash
# Builds the engine and the plan builder (Release) and runs the engine on the bundled
# example plans, the small river, the small 2D area, the small mobile-bed reach and then the
# unsteady sediment reach. A plan's files are copied to a scratch directory first, because a run
# writes its results into the plan's HDF5 file and beside its other files.
#
# The programs come from build/release. When that holds no build of its own and ./test.sh
# has configured build/test for this source tree (Release, with the tools), the programs of
# the test build are used instead of building the engine a second time: only what is missing
# or out of date there is built, and build/release/WepUnsteady, build/release/tools/planbuilder
# and build/release/tools/qvxdump are links to them. That engine is the checked one (with the bounds and
# undefined-behaviour checks on, optimised one level less): its results are the same, it
# runs slower. BUILD_DIR=DIR builds and uses DIR alone, as does a
# build/release that was configured before.
#
# The Debian packages of the build (scripts/install-deps.sh) are installed only when a build
# directory is configured for the first time: programs that are built already, or a build
# directory configured before, need none, and nothing is installed for them.
# RELEASE_DIR=DIR puts the release build (or the links to the test build) in DIR.
set -euo pipefail
cd "$(dirname "$0")"
RELEASE=${RELEASE_DIR:-build/release}
TEST_BUILD=${TEST_BUILD_DIR:-build/test}

# The value of a cache entry of a configured build directory (empty when it has none).
cache_value() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt" 2>/dev/null | head -n 1
}

# An absolute path of a directory given relative to the top of the tree or absolute.
absolute() {
  case "$1" in /*) echo "$1" ;; *) echo "$(pwd -P)/$1" ;; esac
}

# Whether the test build can stand in for the release build: configured for this source
# tree, a Release build (its engine gives the release engine's results), with the tools.
test_build_fits() {
  [ -f "$TEST_BUILD/CMakeCache.txt" ] || return 1
  local home
  home=$(cache_value "$TEST_BUILD" CMAKE_HOME_DIRECTORY)
  [ "$home" = "$(pwd)" ] || [ "$home" = "$(pwd -P)" ] || return 1
  [ "$(cache_value "$TEST_BUILD" CMAKE_BUILD_TYPE)" = "Release" ] || return 1
  case "$(cache_value "$TEST_BUILD" WEP_BUILD_TOOLS)" in ON|on|TRUE|true|1|"") ;; *) return 1 ;; esac
}

if [ -z "${BUILD_DIR:-}" ] && [ ! -f "$RELEASE/CMakeCache.txt" ] && test_build_fits; then
  echo "Using the programs of the test build $TEST_BUILD (linked from $RELEASE)."
  cmake --build "$TEST_BUILD" -j "$(nproc)" --target WepUnsteady planbuilder qvxdump
  mkdir -p "$RELEASE/tools"
  from=$(absolute "$TEST_BUILD")
  ln -sfn "$from/WepUnsteady" "$RELEASE/WepUnsteady"
  ln -sfn "$from/tools/planbuilder" "$RELEASE/tools/planbuilder"
  ln -sfn "$from/tools/qvxdump" "$RELEASE/tools/qvxdump"
  BUILD=$RELEASE
else
  BUILD=${BUILD_DIR:-$RELEASE}
  if [ -z "${BUILD_DIR:-}" ] && [ ! -f "$RELEASE/CMakeCache.txt" ]; then
    echo "No test build of this tree to reuse in $TEST_BUILD: configuring the release build $BUILD."
  fi
  # links left by an earlier reuse of the test build would stand where the programs go
  for program in "$BUILD/WepUnsteady" "$BUILD/tools/planbuilder" "$BUILD/tools/qvxdump"; do
    if [ -L "$program" ]; then rm -f "$program"; fi
  done
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then bash scripts/install-deps.sh; fi
  GEN=()
  command -v ninja >/dev/null && GEN=(-G Ninja)
  cmake -S . -B "$BUILD" "${GEN[@]}" -DCMAKE_BUILD_TYPE=Release -DWEP_BUILD_TESTS=OFF -DWEP_BUILD_TOOLS=ON
  cmake --build "$BUILD" -j "$(nproc)" --target WepUnsteady planbuilder qvxdump
fi
RUN_DIR=${RUN_DIR:-build/example-run}
RUN_DIR_2D=${RUN_DIR_2D:-build/example-run-2d}
RUN_DIR_SED=${RUN_DIR_SED:-build/example-run-sed}
RUN_DIR_USD=${RUN_DIR_USD:-build/example-run-usd}
rm -rf "$RUN_DIR" "$RUN_DIR_2D" "$RUN_DIR_SED" "$RUN_DIR_USD"
mkdir -p "$RUN_DIR" "$RUN_DIR_2D" "$RUN_DIR_SED" "$RUN_DIR_USD"
cp examples/small_river/* "$RUN_DIR"/
cp examples/small_2d/* "$RUN_DIR_2D"/
cp examples/small_mobile_bed/* "$RUN_DIR_SED"/
cp examples/small_unsteady_sed/* "$RUN_DIR_USD"/
status=0
"$BUILD/WepUnsteady" "$RUN_DIR/smallriver.c01" b01 || status=$?
echo
echo "WepUnsteady exited with status $status."
status_2d=0
"$BUILD/WepUnsteady" "$RUN_DIR_2D/small2d.c01" b01 || status_2d=$?
echo
echo "WepUnsteady exited with status $status_2d on the 2D example."
status_sed=0
"$BUILD/WepUnsteady" "$RUN_DIR_SED/mobilebed.c01" b01 || status_sed=$?
echo
echo "WepUnsteady exited with status $status_sed on the mobile-bed example."
status_usd=0
"$BUILD/WepUnsteady" "$RUN_DIR_USD/unsteadysed.c01" b01 || status_usd=$?
echo
echo "WepUnsteady exited with status $status_usd on the unsteady sediment example."
echo "Results:     $RUN_DIR/smallriver.p01.tmp.hdf   (look with: h5ls -r $RUN_DIR/smallriver.p01.tmp.hdf)"
echo "Text output: $RUN_DIR/smallriver.bco01   (volume accounting at its end)"
echo "2D example:  $RUN_DIR_2D/small2d.p01.tmp.hdf   (2D results under .../Unsteady Time Series/2D Flow Areas/Floodplain)"
echo "Mobile bed:  $RUN_DIR_SED/mobilebed.p01.tmp.hdf   (bed results under .../Output Blocks/Sediment/Sediment Time Series)"
echo "Unsteady sediment: $RUN_DIR_USD/unsteadysed.p01.tmp.hdf   (concentrations and bed change under the same group)"
echo "Store file:  $RUN_DIR/smallriver.qvx   (list its records with: $BUILD/tools/qvxdump $RUN_DIR/smallriver.qvx)"
echo "Plan builder: $BUILD/tools/planbuilder   (writes a plan from a description:"
echo "              $BUILD/tools/planbuilder examples/small_river.json OUTPUT_DIR;"
echo "              keys in tools/planbuilder/DESCRIPTION.md)"
if [ "$status" -ne 0 ]; then exit "$status"; fi
if [ "$status_2d" -ne 0 ]; then exit "$status_2d"; fi
if [ "$status_sed" -ne 0 ]; then exit "$status_sed"; fi
exit "$status_usd"
