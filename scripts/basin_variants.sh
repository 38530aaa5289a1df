#!/usr/bin/env bash
# Runs the mutation seed river_through_basin (a reach into a 2D basin and a reach out of it)
# in the variants a review found answered wrongly: at 2.5 cfs, and at its own 50 cfs with the
# area's momentum equations, the area's theta 0.6, the network's theta 0.6 and 10-minute
# steps. Prints one line per variant (exit status, volume accounting error, steps at the
# iteration limit).
# Usage: scripts/basin_variants.sh   BUILD_DIR (default build/rel) holds WepUnsteady and
#   tools/planbuilder; CORES pins the runs (taskset list, default none); PLANS=DIR keeps them
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BUILD_DIR:-$root/build/rel}
[ -x "$bin/WepUnsteady" ] && [ -x "$bin/tools/planbuilder" ] || { echo "no WepUnsteady or tools/planbuilder in $bin" >&2; exit 1; }
out=$(mktemp -d)
plans=${PLANS:-$out/plans}; mkdir -p "$plans"
python3 - "$root/tests/fixtures/mutants/plans/river_through_basin.json" "$plans" <<'PY'
import copy, json, sys
base = json.load(open(sys.argv[1]))
def variant(name, change):
    p = copy.deepcopy(base)
    change(p)
    json.dump(p, open("%s/%s.json" % (sys.argv[2], name), "w"), indent=1)
def flow(q):
    def f(p):
        for r in p["rivers"][0]["reaches"]:
            r["initial_flow"] = q
            if r["upstream"].get("type") == "flow_hydrograph":
                r["upstream"]["series"] = [[t, q] for t, _ in r["upstream"]["series"]]
    return f
area = lambda p: p["storage_areas"][0]["area_2d"].setdefault("parameters", {})
variant("flow_2.5cfs", flow(2.5))
variant("flow_50cfs", lambda p: None)
variant("momentum", lambda p: area(p).update(equation_set="Momentum"))
variant("area_theta_0.6", lambda p: area(p).update(theta=0.6))
variant("theta_0.6", lambda p: p["simulation"].update(theta=0.6))
variant("steps_10min", lambda p: p["simulation"].update(interval="10MIN"))
PY
pin=(); [ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")
source "$root/scripts/plan_line.sh"
for p in "$plans"/*.json; do plan_line "$p" 600; done
rm -rf "$out/runs"; [ -z "${PLANS:-}" ] && rm -rf "$out"
exit 0
