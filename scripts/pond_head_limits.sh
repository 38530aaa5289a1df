#!/usr/bin/env bash
# Groups the steps of seeded pond-headed reaches (tests/validation/test_pond_head_reach.cpp) that
# end at the iteration limit by where their largest stage error sits: the reach's head section,
# a section a pond weir or gate spills into ("tail"), the reach's last section ("end"), or any
# other section ("mid"). Prints one line a seed: exit status, volume accounting error, steps at
# the limit by kind, steps whose error is over half a foot, the first such step's time, and what the plan holds.
# Usage: scripts/pond_head_limits.sh BUILD_DIR OUT_DIR SEED...   (BUILD_DIR absolute: the test
#        build holding validation_tests, WepUnsteady and tools/planbuilder; runs pinned to CORES,
#        default 8-14)
set -euo pipefail
build=$1; out=$2; shift 2
cores=${CORES:-8-14}
mkdir -p "$out/json"
for s in "$@"; do
  WEP_POND_HEAD_WRITE="$out/json" WEP_POND_HEAD_SEEDS=1 WEP_POND_HEAD_FIRST="$s" OMP_NUM_THREADS=1 \
    taskset -c "$cores" "$build/validation_tests" \
    --gtest_filter=PondHeadReach.SeededPlansFinishAndKeepTheirVolume > /dev/null 2>&1 || true
  "$build/tools/planbuilder" --overwrite "$out/json/pond_head_$s.json" "$out/$s" > /dev/null
  st=0
  (cd "$out/$s" && OMP_NUM_THREADS=1 taskset -c "$cores" "$build/WepUnsteady" pondhead.c01 b01 > run.log 2>&1) || st=$?
  err=$(h5dump -a "/Results/Unsteady/Summary/Vol Accounting Error Percentage" "$out/$s/pondhead.p01.tmp.hdf" 2>/dev/null |
        awk '/\(0\):/ {print $2}')
  python3 - "$out/json/pond_head_$s.json" "$out/$s/run.log" "$s" "$st" "${err:-nan}" <<'PY'
import collections, json, re, sys
plan, log, seed, status, err = sys.argv[1:6]
d = json.load(open(plan))
stations = [x["station"] for x in d["rivers"][0]["reaches"][0]["cross_sections"]]
tails = set()
for st in d.get("structures", []):
    tw = st.get("tailwater")
    if isinstance(tw, dict) and "station" in tw:
        tails.add(tw["station"])
rows = re.findall(r"\d\d[A-Z]{3}\d{4} (\d\d:\d\d:\d\d)\s+Creek\s+Main\s+(\S+)\s+(\S+)\s+(\S+)", open(log).read())
kinds = collections.Counter()
for _, rs, _, _ in rows:
    kinds["head" if rs == stations[0] else "end" if rs == stations[-1] else "tail" if rs in tails else "mid"] += 1
big = [t for t, _, _, e in rows if abs(float(e)) > 0.5]
print("POND-LIMITS %s status %s error %s %% limits %d %s over-0.5ft %d first %s | %d sections, %s into %s, %s, %s" % (
    seed, status, err, len(rows), " ".join("%s %d" % kv for kv in sorted(kinds.items())) or "-", len(big),
    big[0] if big else "-", len(stations), len(d.get("structures", [])), ",".join(sorted(tails)) or "none",
    "inflow" if d.get("lateral_inflows") else "no inflow", d["simulation"]["interval"]))
PY
done
