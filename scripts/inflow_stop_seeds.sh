#!/usr/bin/env bash
# Seeded reaches whose inflow stops: the mutation seed inflow_stops.json (tests/fixtures/mutants/
# plans) with 6-14 trapezoids of random widths, side slopes, roughness and spacing, a mild bed
# with, in most, a steep stretch of three intervals at 0.01-0.05, a normal-depth end; 20-1,200
# cfs stopping at 0.5-1.5 h over a minute to half an hour, falling to nothing (or 0.5 cfs), and in
# about a third back at 2.6 h; 1, 2 or 5-minute steps to 4 h. Writes the plan descriptions and
# runs them with /work/shared/plans/run-plans.sh: one line per plan (exit status, volume
# accounting error, steps at the iteration limit).
# Usage: scripts/inflow_stop_seeds.sh BUILD_DIR OUT_DIR [count]   (BUILD_DIR absolute: it holds
#        WepUnsteady and tools/planbuilder, as build/rel does; default 30 seeds from 1)
#        FV=1: the same reaches solved by the finite-volume method, each seed twice: its
#        inflow that stops (fvNN) and a flood from its base flow to three times it at 1.5 h
#        and back at 2.5 h (flNN).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?absolute build dir}; out=${2:?output dir}; count=${3:-30}
mkdir -p "$out/plans"
python3 - "$root/tests/fixtures/mutants/plans/inflow_stops.json" "$out/plans" "$count" "${FV:-0}" <<'PY'
import json, random, sys
seed_plan, out, n, fv = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == '1'
base = json.load(open(seed_plan))
for seed in range(1, n + 1):
    rnd = random.Random(seed)
    p = json.loads(json.dumps(base))
    r = p['rivers'][0]['reaches'][0]
    ns = rnd.randint(6, 14)
    z = 180.0
    steep_from = rnd.randint(1, ns - 3) if rnd.random() < 0.6 else -1
    lens = [rnd.uniform(150, 900) for _ in range(ns)]
    st = sum(lens[:-1])
    xs = []
    for i in range(ns):
        s = rnd.uniform(0.0003, 0.004)
        if steep_from >= 0 and steep_from <= i < steep_from + 3:
            s = rnd.uniform(0.01, 0.05)
        shape = {'type': 'trapezoid', 'bottom_width': rnd.uniform(8, 80), 'side_slope': rnd.uniform(0, 3),
                 'height': 14, 'invert': round(z, 3)}
        nn = rnd.uniform(0.025, 0.07)
        L = lens[i] if i < ns - 1 else 0
        xs.append({'station': str(int(round(st))), 'shape': shape, 'n': [nn, nn, nn], 'lengths': [L, L, L]})
        z -= s * lens[i]
        st -= lens[i]
    q0 = rnd.choice([20, 50, 100, 300, 500, 1200])
    t_stop = rnd.choice([0.5, 1.0, 1.5])
    ramp = rnd.choice([0.0167, 0.1, 0.5])
    q_end = rnd.choice([0, 0, 0, 0.5])
    series = [[0, q0], [t_stop, q0], [t_stop + ramp, q_end], [4, q_end]]
    if rnd.random() < 0.3:
        series = [[0, q0], [t_stop, q0], [t_stop + ramp, 0], [2.5, 0], [2.6, q0], [4, q0]]
    r['cross_sections'] = xs
    r['initial_flow'] = q0
    r['upstream']['series'] = series
    r['downstream'] = {'type': 'normal_depth', 'slope': round(rnd.uniform(0.0005, 0.003), 5)}
    p['simulation']['end'] = '01JAN2001,0400'
    p['simulation']['interval'] = rnd.choice(['1MIN', '2MIN', '5MIN'])
    if not fv:
        json.dump(p, open('%s/stop%02d.json' % (out, seed), 'w'), indent=1)
        continue
    p['simulation']['plan_hdf'] = {'methodology': 'Finite Volume'}
    json.dump(p, open('%s/fv%02d.json' % (out, seed), 'w'), indent=1)
    r['upstream']['series'] = [[0, q0], [0.5, q0], [1.5, 3 * q0], [2.5, q0], [4, q0]]
    json.dump(p, open('%s/fl%02d.json' % (out, seed), 'w'), indent=1)
PY
cd "$out/plans"
for f in $(ls stop*.json fv*.json fl*.json 2>/dev/null); do bash /work/shared/plans/run-plans.sh "$build" "$out/runs" "$f"; done
