#!/usr/bin/env bash
# Runs two engine builds on the same set of sediment plans and compares what they write,
# every file byte for byte but its date and time stamps (text, binary sediment files, the
# store file) and the HDF5 results by h5diff (the run summary's run-time attributes apart).
#
#   scripts/sediment_bit_for_bit.sh OLD_BUILD_DIR NEW_BUILD_DIR [WORK_DIR] [CORES]
#
# Each BUILD_DIR holds WepUnsteady and bench_unsteady_sed (a release build with the bench
# programs); the plans are written by OLD's bench program and the planbuilder of OLD (or of
# NEW when OLD has none). The plans: the bench plan (1,000 sections at 10-minute steps, 200
# at 1-minute steps, with the sediment pass and with the advection-diffusion solver; 100
# sections of 6 classes at 5 minutes), the two sediment examples, and variants of them over
# the transport functions, the sorting methods, the fall-velocity methods, the movement code
# and a load in a class the bed does not hold. Runs go 6 at a time on CORES (default 8-13).
# Exit 0 when every file is the same.
set -euo pipefail
OLD=$(cd "$1" && pwd); NEW=$(cd "$2" && pwd)
WORK=${3:-/tmp/sediment-bit-for-bit}
CORES=${4:-8-13}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
PB=$OLD/tools/planbuilder; [ -x "$PB" ] || PB=$NEW/tools/planbuilder
rm -rf "$WORK"; mkdir -p "$WORK/plans"
P=$WORK/plans

for a in "200 4 1 0" "200 4 1 1" "1000 4 10 0" "1000 4 10 1" "100 6 5 0"; do
  set -- $a; d=$P/bench_$1_$2_$3_$4; mkdir -p "$d"
  "$OLD/bench_unsteady_sed" --write-plan "$1" "$2" "$3" "$4" 1 "$d" > /dev/null
done
cp -r "$ROOT/examples/small_unsteady_sed" "$P/ex_usd"; cp -r "$ROOT/examples/small_mobile_bed" "$P/ex_mb"
python3 - "$ROOT/examples" "$P" "$PB" <<'PY'
import json, subprocess, sys
ex, plans, pb = sys.argv[1:4]
variants = {
    'usd_aw': {'transport_function': 'Ackers-White'},
    'usd_lc': {'transport_function': 'Laursen (Copeland)'},
    'usd_mpm': {'transport_function': 'Meyer Peter Muller'},
    'usd_tof': {'transport_function': 'Toffaleti'},
    'usd_mpmt': {'transport_function': 'MPM-Toffaleti'},
    'usd_yang': {'transport_function': 'Yang', 'fall_velocity_method': 'Van Rijn'},
    'usd_wc': {'transport_function': 'Wilcock-Crowe'},
    'usd_al': {'sorting_method': 'Active Layer', 'fall_velocity_method': 'Report 12'},
    'usd_cop': {'sorting_method': 'Copeland (Ex7)', 'fall_velocity_method': 'Dietrich'},
    'usd_mc0': {'movement_code': 0, 'sorting_substeps': 3},
    'usd_gap': {'load_in_class_12': True},
    'mb_al': {'sorting_method': 'Active Layer', 'transport_function': 'Yang'},
    'mb_tof': {'transport_function': 'Toffaleti', 'fall_velocity_method': 'Ruby'},
}
for name, change in variants.items():
    src = 'small_unsteady_sed' if name.startswith('usd') else 'small_mobile_bed'
    d = json.load(open(f'{ex}/{src}.json'))
    s = d['sediment']
    for k, v in change.items():
        if k == 'load_in_class_12':
            for row in s['loads'][0]['table']:  # class 6's share of the load moves to class 12
                row[2 + 11], row[2 + 5] = row[2 + 5], 0.0
        else:
            s[k] = v
    json.dump(d, open(f'{plans}/{name}.json', 'w'))
    subprocess.check_call([pb, f'{plans}/{name}.json', f'{plans}/{name}'], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
PY

first=${CORES%-*}; last=${CORES#*-}; n=$((last - first + 1))
run_all() {
  local bin=$1 out=$2 i=0; mkdir -p "$out"
  for d in "$P"/*/; do
    local name; name=$(basename "$d")
    ( cp -r "$d" "$out/$name"; cd "$out/$name"; c=$(ls *.c01)
      taskset -c $((first + i % n)) "$bin" "$c" b01 > run.stdout 2> run.stderr; echo $? > rc ) &
    i=$((i + 1)); if (( i % n == 0 )); then wait; fi
  done
  wait
}
run_all "$OLD/WepUnsteady" "$WORK/old"
run_all "$NEW/WepUnsteady" "$WORK/new"

python3 - "$WORK/old" "$WORK/new" <<'PY'
import os, re, subprocess, sys
a_dir, b_dir = sys.argv[1:3]
# a date (03JAN27, 03JAN2027) or a clock time, also split by a record's padding in a binary file
stamp = re.compile(rb'\d\d[A-Z]{3}\d{2,4}|\d\x00*\d(?:\x00*:\x00*\d\x00*\d){1,2}')
def summary(f):
    t = subprocess.run(['h5dump', '-g', '/Results/Unsteady/Summary', f], capture_output=True).stdout.decode()
    t = re.sub(r'ATTRIBUTE "(Run Time Window|Computation Time Total)" \{.*?\n   \}\n', '', t, flags=re.S)
    return t.replace(f, '')
bad = 0
for n in sorted(os.listdir(a_dir)):
    for b in sorted(os.listdir(os.path.join(a_dir, n))):
        f, g = os.path.join(a_dir, n, b), os.path.join(b_dir, n, b)
        if not os.path.exists(g):
            print(n, b, 'missing in the new run'); bad = 1; continue
        if b.endswith('.hdf'):
            r = subprocess.run(['h5diff', '-q', '--exclude-path', '/Results/Unsteady/Summary', f, g])
            if r.returncode != 0 or summary(f) != summary(g):
                print(n, b, 'results differ'); bad = 1
        elif stamp.sub(b'#', open(f, 'rb').read()) != stamp.sub(b'#', open(g, 'rb').read()):
            print(n, b, 'differs'); bad = 1
runs = sorted(os.listdir(a_dir))
codes = [open(os.path.join(a_dir, n, 'rc')).read().strip() for n in runs]
print(f'{len(runs)} plans, exit codes {" ".join(sorted(set(codes)))}: ' + ('all the same' if not bad else 'DIFFER'))
sys.exit(bad)
PY
