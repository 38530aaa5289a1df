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
