#!/usr/bin/env bash
# Runs seeded variants of the mutation seed split_both_low (Main/Upper ending at 100 ft in a
# split J, its outgoing reaches Main/Left and Side/Right): each seed lowers each outgoing reach
# by 0-6 ft below the upper reach's end (in half feet), draws the base flow (20-300 cfs) and a
# flood of 1-6 times it at 1.5 h, the sections (the plan's trapezoids of random widths, or
# natural ground lines of random shape, on about half the seeds) and the step (1, 2 or 5
# minutes), over 4 hours. Prints one line per seed: exit status, volume accounting error,
# steps at the iteration limit, and the least flow in Upper from 0.25 h on (the initial
# profile's water may run back over the first minutes); a seed passes when it finishes, its
# volume error lies within 0.1 % and no flow in Upper falls below -1 cfs.
# Usage: scripts/split_low_branches.sh [FIRST [COUNT [JOBS]]]   (default 1 40 4)
#   BUILD_DIR  a build holding WepUnsteady and tools/planbuilder (default build/rel);
#   CORES      pins the runs (taskset list, default none); PLANS=DIR keeps the descriptions
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
first=${1:-1}; count=${2:-40}; jobs=${3:-4}
bin=${BUILD_DIR:-$root/build/rel}
[ -x "$bin/WepUnsteady" ] && [ -x "$bin/tools/planbuilder" ] || { echo "no WepUnsteady or tools/planbuilder in $bin" >&2; exit 1; }
command -v h5dump > /dev/null || { echo "no h5dump: the least flow is read from the results with it" >&2; exit 1; }
out=$(mktemp -d)
plans=${PLANS:-$out/plans}; mkdir -p "$plans"
python3 - "$root/tests/fixtures/mutants/plans/split_both_low.json" "$plans" "$first" "$count" <<'PY'
import copy, json, random, sys
base = json.load(open(sys.argv[1]))
out, first, count = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])

def natural(rnd, invert, width):
    # a ground line 14 ft high: overbanks rising to the walls, a channel of the given width
    # between banks 3-8 ft above its lowest point, which stands at the invert
    d = rnd.uniform(3, 8)
    xl = rnd.uniform(30, 160)
    n = rnd.randint(3, 5)
    low = rnd.randrange(n)
    pts = [[0, invert + 14], [round(xl * rnd.uniform(0.1, 0.4), 2), round(invert + d + rnd.uniform(1, 4), 3)],
           [round(xl, 2), round(invert + d, 3)]]
    x = xl + rnd.uniform(2, 2 * d)
    for k in range(n):
        pts.append([round(x, 2), round(invert + (0 if k == low else rnd.uniform(0.2, 0.6) * d), 3)])
        x += width / n * rnd.uniform(0.6, 1.4)
    xr = x + rnd.uniform(2, 2 * d)
    pts.append([round(xr, 2), round(invert + d + rnd.uniform(0, 1), 3)])
    xo = xr + rnd.uniform(30, 160)
    pts += [[round(xo, 2), round(invert + d + rnd.uniform(1, 4), 3)], [round(xo + rnd.uniform(10, 40), 2), invert + 14]]
    return {"points": pts, "banks": [round(xl, 2), round(xr, 2)]}

for seed in range(first, first + count):
    rnd = random.Random(seed)
    p = copy.deepcopy(base)
    upper = p["rivers"][0]["reaches"][0]
    left = p["rivers"][0]["reaches"][1]
    right = p["rivers"][1]["reaches"][0]
    drop_l = rnd.randint(0, 12) / 2.0
    drop_r = rnd.randint(0, 12) / 2.0
    nat = rnd.random() < 0.5
    for reach, top in ((upper, None), (left, 100.0 - drop_l), (right, 100.0 - drop_r)):
        w = rnd.uniform(20, 90)
        m = rnd.uniform(0, 3)
        z0 = reach["cross_sections"][0]["shape"]["invert"]
        shift = 0.0 if top is None else top - z0
        for x in reach["cross_sections"]:
            z = x["shape"]["invert"] + shift
            if nat:
                del x["shape"]
                x.update(natural(rnd, z, w))
            else:
                x["shape"] = {"type": "trapezoid", "bottom_width": round(w * rnd.uniform(0.9, 1.1), 2),
                              "side_slope": round(m, 2), "height": 14, "invert": round(z, 3)}
    q0 = rnd.choice([20, 40, 80, 160, 300])
    qp = q0 * rnd.choice([1, 2, 4, 6])
    upper["initial_flow"] = q0
    upper["upstream"]["series"] = [[0, q0], [0.5, q0], [1.5, qp], [2.5, q0], [4, q0]]
    share = rnd.uniform(0.3, 0.7)
    left["initial_flow"] = round(share * q0, 2)
    right["initial_flow"] = round((1 - share) * q0, 2)
    p["simulation"]["interval"] = rnd.choice(["1MIN", "2MIN", "5MIN"])
    p["simulation"]["end"] = "01MAR2001,0400"
    p["simulation"]["hydrograph_output"] = "5MIN"
    p["simulation"]["mapping_output"] = "5MIN"
    p["title"] = "split, Left %.1f ft and Right %.1f ft below Upper's end, %s sections, %d/%d cfs, %s" % (
        drop_l, drop_r, "natural" if nat else "trapezoid", q0, qp, p["simulation"]["interval"])
    json.dump(p, open("%s/split%03d.json" % (out, seed), "w"), indent=1)
PY
pin=(); [ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")
source "$root/scripts/plan_line.sh"
# the least flow at Upper's sections from 0.25 h on, from the time series the run wrote
least_upper_flow() {
  local hdf ts=/Results/Unsteady/Output/Output\ Blocks/Base\ Output/Unsteady\ Time\ Series
  hdf=$(ls "$1"/*.p01.tmp.hdf 2> /dev/null | head -1)
  [ -n "$hdf" ] || { echo "?"; return; }
  python3 - <(h5dump -y -w 0 -d "$ts/Cross Sections/Cross Section Only" "$hdf") \
    <(h5dump -y -w 0 -d "$ts/Cross Sections/Flow" "$hdf") <(h5dump -y -w 0 -d "$ts/Time" "$hdf") <<'PY'
import re, sys
def body(f):
    t = open(f).read()
    t = t[t.index("DATA {") + 6:]
    return t[:t.index("}")]
names = re.findall(r'"([^"]*)"', body(sys.argv[1]))
flows = [float(v) for v in re.findall(r"-?\d+\.?\d*(?:[eE][-+]?\d+)?", body(sys.argv[2]))]
times = [float(v) for v in re.findall(r"-?\d+\.?\d*(?:[eE][-+]?\d+)?", body(sys.argv[3]))]
n = len(names)
cols = [i for i, s in enumerate(names) if "Upper" in s]
least = min((flows[r * n + c] for r in range(len(flows) // n) for c in cols if times[r] * 24 >= 0.25 - 1e-6),
            default=float("nan"))
print("%.1f" % least)
PY
}
run_one() {
  local line q
  line=$(plan_line "$1" 600)
  q=$(least_upper_flow "$out/runs/$(basename "$1" .json)")
  echo "$line, least flow in Upper $q cfs | $(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["title"])' "$1")"
}
export -f plan_line run_one least_upper_flow; export bin out; export pin_list="${pin[*]}"
ls "$plans"/split*.json | xargs -P "$jobs" -I{} bash -c 'pin=($pin_list); run_one {}' | sort > "$out/lines.txt"
cat "$out/lines.txt"
echo "seeds: $(wc -l < "$out/lines.txt"), finished within 0.1 % with no flow in Upper below -1 cfs: $(awk '$3 == "0," && $5 != "?" && ($5 < 0 ? -$5 : $5) < 0.1 { q = $0; sub(/.*least flow in Upper /, "", q); if (q + 0 >= -1) n++ } END { print n + 0 }' "$out/lines.txt")"
rm -rf "$out/runs"; [ -z "${PLANS:-}" ] && rm -rf "$out"
exit 0
