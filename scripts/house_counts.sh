#!/usr/bin/env bash
# Prints three counts of the engine's global surface:
#   hooks        global std::function variables declared in headers under src/
#   writable     file-scope writable data of the core library outside the model-state
#                modules (nm symbol types b/B/d/D; guard variables, vtables, typeinfo and
#                names in a wep::mod_* namespace left out; each name counted once), given
#                with and without the tables the compiler places in relocated read-only
#                data (.data.rel.ro* sections in objdump -t: constant once relocated)
#                and how many of the latter are defined only by src/state (data modules of the
#                model state whose namespace is not a mod_* one; read from the unity batch
#                object names src_state_* or unity_src_state_*)
#   registrations  arguments of WEP_KEEP_INITIAL / WEP_KEEP_INITIAL_HOOKS outside src/state
# Usage: scripts/house_counts.sh [path/to/libwepcore.a]   (default build/test/libwepcore.a)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lib=${1:-$root/build/test/libwepcore.a}
[ -f "$lib" ] || { echo "no library at $lib (build the wepcore target first)" >&2; exit 1; }

hooks=$(grep -rn '^\s*extern std::function<\|^\s*inline std::function<' "$root/src" --include='*.h' | wc -l)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
nm -C --defined-only "$lib" 2>/dev/null | awk '$2 ~ /^[bBdD]$/' |
    grep -v 'guard variable\|vtable for\|typeinfo' | cut -d' ' -f3- |
    grep -v '^wep::mod_' | sort -u > "$tmp/writable"
objdump -t -C "$lib" 2>/dev/null |
    awk -F'\t' 'NF >= 2 { n = split($1, a, " "); if (a[n] ~ /^\.data\.rel\.ro/) { s = $2; sub(/^[0-9a-f]+ +/, "", s); print s } }' |
    sort -u > "$tmp/relro"
all=$(wc -l < "$tmp/writable")
relro=$(comm -12 "$tmp/writable" "$tmp/relro" | wc -l)
# defining object of every counted name: names whose every definition is in a src/state batch
nm -A -C --defined-only "$lib" 2>/dev/null | grep ' [bBdD] ' |
    sed -E 's/^[^:]*:([^:]*):[0-9a-f]+ [bBdD] (.*)$/\1\t\2/' |
    awk -F'\t' '{ st = ($1 ~ /^(unity_)?src_state_/) ? 1 : 0; if (!($2 in seen)) { seen[$2] = 1; only[$2] = st } else if (!st) only[$2] = 0 }
                END { for (n in only) if (only[n]) print n }' | sort -u > "$tmp/state_only"
in_state=$(comm -23 "$tmp/writable" "$tmp/relro" | comm -12 - "$tmp/state_only" | wc -l)

regs=$(python3 - "$root" <<'PY'
import os, re, sys
root = sys.argv[1]
n = 0
for dp, _, fn in os.walk(os.path.join(root, 'src')):
    if os.path.relpath(dp, root).split(os.sep)[:2] == ['src', 'state']:
        continue
    for f in fn:
        if not f.endswith(('.cpp', '.h')):
            continue
        s = open(os.path.join(dp, f), errors='ignore').read()
        for m in re.finditer(r'WEP_KEEP_INITIAL(?:_HOOKS)?\s*\((.*?)\);', s, re.S):
            if 'define' in s[max(0, m.start() - 20):m.start()]:
                continue
            depth, cnt = 0, 1
            for ch in m.group(1):
                if ch in '(<{[': depth += 1
                elif ch in ')>}]': depth -= 1
                elif ch == ',' and depth == 0: cnt += 1
            n += cnt
print(n)
PY
)

echo "hooks (global std::function in headers):          $hooks"
echo "file-scope writable data (all b/B/d/D):           $all"
echo "file-scope writable data (without .data.rel.ro):  $((all - relro))   ($relro in relocated read-only data)"
echo "  of these defined only by src/state modules:      $in_state"
echo "reset registrations outside src/state:            $regs"
