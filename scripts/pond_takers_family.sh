#!/usr/bin/env bash
# Runs seeded variants of the mutation seed storage_small_pond_takers (a 0.6 acre-ft pond that
# two weir connections join to the reach Creek/Main at two sections and one spills out of the
# model): each seed draws the weirs' lengths (outlet A 60-1,500 ft, B 50-900 ft, the spill
# 20-400 ft, the spill left out on about three in ten) and crests (98.5-100.5 ft), the two
# sections the weirs enter, the pond's starting stage (100-105 ft), the base flow and its peak,
# the iteration tolerances (1e-5 to 0.02 ft) and the step (1, 2 or 5 minutes), over 6 hours.
# Prints one line per seed (exit status, volume accounting error, steps at the iteration limit)
# and how many finished within 0.1 % of their water.
# Usage: scripts/pond_takers_family.sh [FIRST [COUNT [JOBS]]]   (default 1 30 4)
#   BUILD_DIR  a build holding WepUnsteady and tools/planbuilder (default build/rel);
#   CORES      pins the runs (taskset list, default none); PLANS=DIR keeps the descriptions
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/plan_line.sh"
family_begin "${1:-1}" "${2:-30}" "${3:-4}" || exit 1
python3 - "$root/tests/fixtures/mutants/plans/storage_small_pond_takers.json" "$plans" "$first" "$count" <<'PY'
import copy, json, math, random, sys
base = json.load(open(sys.argv[1]))
out, first, count = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
stations = [x["station"] for x in base["rivers"][0]["reaches"][0]["cross_sections"]][1:-1]
for seed in range(first, first + count):
    rnd = random.Random(seed)
    p = copy.deepcopy(base)
    a, spill, b = p["structures"]
    la = rnd.choice([60, 200, 500, 800, 1200, 1500]); lb = rnd.choice([50, 150, 400, 900]); ls = rnd.choice([20, 150, 400])
    ca = rnd.uniform(98.5, 100.5); cb = rnd.uniform(98.5, 100.5)
    a["weir"]["crest"] = [[0, ca], [la, ca]]
    b["weir"]["crest"] = [[0, cb], [lb, cb]]
    cs = 99 + rnd.uniform(0, 2)
    spill["weir"]["crest"] = [[0, cs], [ls, cs]]
    a["tailwater"]["station"], b["tailwater"]["station"] = rnd.sample(stations, 2)
    q0 = rnd.choice([100, 300, 600]); qp = q0 * rnd.choice([1.5, 3, 5])
    reach = p["rivers"][0]["reaches"][0]
    reach["initial_flow"] = q0
    reach["upstream"]["series"] = [[0, q0], [1, qp], [2, q0], [12, q0]]
    pond = p["storage_areas"][0]
    pond["initial_elevation"] = rnd.uniform(100, 105)
    # The pond's curve reaches above any water the run can bring: its top segment's area
    # carried up until it holds the pond's first volume and the whole inflow over 6 hours
    # (the hydrograph's base and its one-hour-rise, one-hour-fall peak), in acre-ft.
    inflow_af = (6 * q0 + (qp - q0)) * 3600 / 43560
    (z1, v1), (z2, v2) = pond["curve"][-2:]
    area = (v2 - v1) / (z2 - z1)
    ztop = math.ceil(z2 + (v2 + inflow_af) / area)
    pond["curve"].append([ztop, v2 + area * (ztop - z2)])
    tol = rnd.choice([1e-5, 1e-4, 0.01, 0.02])
    p["simulation"]["tolerance_wsel"] = p["simulation"]["tolerance_storage"] = tol
    p["simulation"]["interval"] = rnd.choice(["1MIN", "2MIN", "5MIN"])
    p["simulation"]["end"] = "01JAN2001,0600"
    if rnd.random() < 0.3:
        p["structures"] = [a, b]
    json.dump(p, open("%s/seed%03d.json" % (out, seed), "w"), indent=1)
PY
family_end
exit 0
