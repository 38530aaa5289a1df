# Sourced by the family scripts. plan_line PLAN [TIMEOUT]: builds PLAN into $out/runs/<name>
# with $bin/tools/planbuilder, runs $bin/WepUnsteady on it on one thread (pinned by the
# array pin, TIMEOUT seconds, default 600) and prints one line: its exit status, the volume
# accounting error and the steps at the iteration limit. Returns the run's exit status.
plan_line() {
  local p=$1 t=${2:-600} d rc v lim
  d=$out/runs/$(basename "$p" .json)
  "$bin/tools/planbuilder" "$p" "$d" > /dev/null 2>&1 || { echo "$(basename "$p" .json) refused by the plan builder"; return 0; }
  ( cd "$d" && OMP_NUM_THREADS=1 "${pin[@]}" timeout "$t" "$bin/WepUnsteady" "$(basename "$(ls "$d"/*.c01 | head -1)")" b01 > run.log 2>&1 )
  rc=$?
  v=$(awk '/Percent Error/ {f = 1; next} f && NF == 2 && $2 ~ /^-?[0-9.]+(E[-+]?[0-9]+)?$/ {print $2; exit}' "$d"/*.bco01 2>/dev/null)
  lim=$(grep -o '[0-9]* of [0-9]* time steps ended at the iteration limit' "$d/run.log" | sed 's/ time steps.*//')
  echo "$(basename "$p" .json): exit $rc, volume ${v:-?} %, ${lim:-0} steps at the iteration limit"
  return $rc
}

# The seeded family scripts. family_begin FIRST COUNT JOBS (root set by the caller): the
# family's seeds and parallel runs, the build (BUILD_DIR, default build/rel, checked), a
# scratch directory out and the plans directory plans (PLANS, kept when given), the pin
# (CORES). family_end: runs every plans/seed*.json by plan_line, JOBS at once, prints their
# lines in seed order and how many finished within 0.1 % of their water, and clears out.
family_begin() {
  first=$1; count=$2; jobs=$3
  bin=${BUILD_DIR:-$root/build/rel}
  [ -x "$bin/WepUnsteady" ] && [ -x "$bin/tools/planbuilder" ] || { echo "no WepUnsteady or tools/planbuilder in $bin" >&2; return 1; }
  out=$(mktemp -d)
  plans=${PLANS:-$out/plans}; mkdir -p "$plans"
  pin=(); [ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")
  return 0
}
family_end() {
  run_one() { plan_line "$1" 600 || true; }
  export -f plan_line run_one; export bin out; export pin_list="${pin[*]}"
  ls "$plans"/seed*.json | xargs -P "$jobs" -I{} bash -c 'pin=($pin_list); run_one {}' | sort > "$out/lines.txt"
  cat "$out/lines.txt"
  echo "seeds: $(wc -l < "$out/lines.txt"), finished within 0.1 %: $(awk '$3 == "0," && $5 + 0 < 0.1 && $5 != "?"' "$out/lines.txt" | wc -l)"
  rm -rf "$out/runs"; [ -z "${PLANS:-}" ] && rm -rf "$out"
}
