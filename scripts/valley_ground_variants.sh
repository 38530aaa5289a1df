#!/usr/bin/env bash
# Runs the modeller's plan connections/dambreak_valley_into_2d (a reservoir, an inline dam that
# breaches, the valley reach Gorge ending in a 2D floodplain) with the floodplain's ground
# lowered: the fixed drops 0, 0.5, ..., 3 ft, then seeded variants that draw the drop (0-3 ft),
# the floodplain's roughness (0.04-0.08) and its fall (0.0005-0.002). Prints one line per
# variant (exit status, volume accounting error, steps at the iteration limit) and, for a run
# that did not finish, its first lines naming an instability.
# Usage: scripts/valley_ground_variants.sh [SEEDS [JOBS]]   (default 0 seeded variants, 4 jobs)
#   BUILD_DIR  a build holding WepUnsteady and tools/planbuilder (default build/rel);
#   CORES      pins the runs (taskset list, default none); PLANS=DIR keeps the descriptions;
#   PLAN       the plan description (default /work/shared/plans/connections/dambreak_valley_into_2d.json)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seeds=${1:-0}; jobs=${2:-4}
bin=${BUILD_DIR:-$root/build/rel}
plan=${PLAN:-/work/shared/plans/connections/dambreak_valley_into_2d.json}
[ -x "$bin/WepUnsteady" ] && [ -x "$bin/tools/planbuilder" ] || { echo "no WepUnsteady or tools/planbuilder in $bin" >&2; exit 1; }
[ -f "$plan" ] || { echo "no plan $plan" >&2; exit 1; }
out=$(mktemp -d)
plans=${PLANS:-$out/plans}; mkdir -p "$plans"
python3 - "$plan" "$plans" "$seeds" <<'PY'
import copy, json, random, sys
base = json.load(open(sys.argv[1]))
out, seeds = sys.argv[2], int(sys.argv[3])
def area(p):
    return next(s["area_2d"] for s in p["storage_areas"] if "area_2d" in s)
def variant(name, drop, n=None, fall=None):
    p = copy.deepcopy(base)
    a = area(p)
    plane = a["terrain"]["plane"]
    plane["elevation"] = plane["elevation"] - drop
    if n is not None: a["mannings_n"] = n
    if fall is not None:
        plane["slope_x"] = -fall
        for b in a.get("boundary_lines", []):
            if b.get("type") == "normal_depth": b["slope"] = fall
    json.dump(p, open("%s/%s.json" % (out, name), "w"), indent=1)
for k in range(7):
    variant("drop_%.1fft" % (0.5 * k), 0.5 * k)
for seed in range(1, seeds + 1):
    r = random.Random(seed)
    variant("seed_%03d" % seed, round(r.uniform(0.0, 3.0), 2), round(r.uniform(0.04, 0.08), 3),
            round(r.uniform(0.0005, 0.002), 5))
PY
pin=(); [ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")
source "$root/scripts/plan_line.sh"
run_one() {
  plan_line "$1" 1200 && return
  grep -i -m 4 -E 'unstable|cell|face|nan' "$out/runs/$(basename "$1" .json)/run.log" 2>/dev/null | sed 's/^/    /'
}
export -f plan_line run_one; export out bin; export pin_s="${pin[*]}"
for p in "$plans"/*.json; do echo "$p"; done | xargs -P "$jobs" -I{} bash -c 'pin=($pin_s); run_one {}' | sort
rm -rf "$out/runs"; [ -z "${PLANS:-}" ] && rm -rf "$out"
exit 0
