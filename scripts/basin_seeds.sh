#!/usr/bin/env bash
# Runs seeded variants of the mutation seed river_through_basin (a reach into a 2D basin and a
# reach out of it): each seed draws the base flow (2.5-200 cfs) and its peak (1-4 times, at
# 6 h), the basin's starting stage (96.05-96.8 ft, above the end of the reach into it), the
# area's equation set (momentum on about three in ten) and theta (0.6 on one in five), the
# network's theta (0.6 on one in five) and the step (1, 2, 5 or 10 minutes), over 24 hours.
# Prints one line per seed (exit status, volume accounting error, steps at the iteration limit)
# and how many finished within 0.1 % of their water.
# Usage: scripts/basin_seeds.sh [FIRST [COUNT [JOBS]]]   (default 1 40 4)
#   BUILD_DIR  a build holding WepUnsteady and tools/planbuilder (default build/rel);
#   CORES      pins the runs (taskset list, default none); PLANS=DIR keeps the descriptions
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/plan_line.sh"
family_begin "${1:-1}" "${2:-40}" "${3:-4}" || exit 1
python3 - "$root/tests/fixtures/mutants/plans/river_through_basin.json" "$plans" "$first" "$count" <<'PY'
import copy, json, random, sys
base = json.load(open(sys.argv[1]))
out, first, count = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
for seed in range(first, first + count):
    rnd = random.Random(seed)
    p = copy.deepcopy(base)
    q0 = rnd.choice([2.5, 10, 25, 50, 100, 200]); qp = q0 * rnd.choice([1, 2, 4])
    for r in p["rivers"][0]["reaches"]:
        r["initial_flow"] = q0
        if r["upstream"].get("type") == "flow_hydrograph":
            r["upstream"]["series"] = [[0, q0], [2, q0], [6, qp], [12, q0], [48, q0]]
    p["storage_areas"][0]["initial_elevation"] = 96.05 + rnd.uniform(0, 0.75)
    prm = p["storage_areas"][0]["area_2d"].setdefault("parameters", {})
    if rnd.random() < 0.3: prm["equation_set"] = "Momentum"
    if rnd.random() < 0.2: prm["theta"] = 0.6
    if rnd.random() < 0.2: p["simulation"]["theta"] = 0.6
    p["simulation"]["interval"] = rnd.choice(["1MIN", "2MIN", "5MIN", "10MIN"])
    json.dump(p, open("%s/seed%03d.json" % (out, seed), "w"), indent=1)
PY
family_end
exit 0
