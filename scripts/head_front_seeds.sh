#!/usr/bin/env bash
# Runs seeded variants of a front entering a shallow reach at its head in one step: the reach
# leaving the basin of the mutation seed river_through_basin on its own, fed by a flow
# hydrograph that holds a base flow (1-10 cfs) for one step and then jumps to 5-50 times it,
# held over 3 hours, at steps of 1, 2, 5 or 10 minutes, the network's theta 0.6 on one in two. The water the point below the head
# draws up to its stage floor as the head rises shows as made water.
# Prints one line per seed (exit status, volume accounting error, steps at the iteration limit)
# and how many finished within 0.1 % of their water.
# Usage: scripts/head_front_seeds.sh [FIRST [COUNT [JOBS]]]   (default 1 40 4)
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
    r = [x for x in p["rivers"][0]["reaches"] if x["upstream"].get("type") == "storage_area"][0]
    q0 = rnd.choice([1.0, 2.5, 5.0, 10.0]); qj = q0 * rnd.choice([5, 10, 20, 50])
    dt = rnd.choice([1, 2, 5, 10]); h = dt / 60.0
    r["initial_flow"] = q0
    r["upstream"] = {"type": "flow_hydrograph", "series": [[0, q0], [h, q0], [2 * h, qj], [48, qj]]}
    p["rivers"][0]["reaches"] = [r]
    del p["storage_areas"], p["settings_2d"]
    if rnd.random() < 0.5: p["simulation"]["theta"] = 0.6
    p["simulation"]["interval"] = "%dMIN" % dt
    p["simulation"]["mapping_output"] = "%dMIN" % (dt * 6)
    p["simulation"]["end"] = "01JAN2000,0300"
    json.dump(p, open("%s/seed%03d.json" % (out, seed), "w"), indent=1)
PY
family_end
exit 0
