#!/usr/bin/env bash
# ./run-example.sh after ./test.sh: with the programs of the test build already built it
# installs no package and builds nothing anew, and its four examples end with status 0.
# A package manager that would be called is replaced by one that records the call and
# fails (dpkg-query reports every package missing, so scripts/install-deps.sh would call
# it); the release links and the example runs go to a scratch directory.
#
# usage: run_example_reuse.sh REPO TEST_BUILD_DIR WORK_DIR
set -uo pipefail
repo=$1 build=$2 work=$3
rm -rf "$work" && mkdir -p "$work/bin"
for tool in dpkg-query; do
  printf '#!/bin/sh\nexit 1\n' > "$work/bin/$tool"
done
for tool in sudo apt-get; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/installs.txt"\nexit 1\n' "$tool" "$work" > "$work/bin/$tool"
done
chmod +x "$work/bin/"*
PATH="$work/bin:$PATH" TEST_BUILD_DIR="$build" RELEASE_DIR="$work/release" RUN_DIR="$work/run" \
  RUN_DIR_2D="$work/run-2d" RUN_DIR_SED="$work/run-sed" RUN_DIR_USD="$work/run-usd" OMP_NUM_THREADS=2 \
  bash "$repo/run-example.sh" > "$work/out.txt" 2>&1
status=$?
fail=0
if [ "$status" -ne 0 ]; then echo "run-example.sh exited with status $status"; tail -n 30 "$work/out.txt"; fail=1; fi
if [ -s "$work/installs.txt" ]; then echo "run-example.sh called the package manager:"; cat "$work/installs.txt"; fail=1; fi
if ! head -n 1 "$work/out.txt" | grep -q "Using the programs of the test build"; then
  echo "run-example.sh did not take the programs of the test build:"; head -n 5 "$work/out.txt"; fail=1
fi
for p in WepUnsteady tools/planbuilder tools/qvxdump; do
  if [ ! -L "$work/release/$p" ]; then echo "no link $work/release/$p"; fail=1; fi
done
exit $fail
