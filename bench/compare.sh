#!/usr/bin/env bash
# Times every program of bench/scripts/ in Quenscript, Lua 5.4 and Python 3 side by
# side in one run, and prints the ratios Quenscript / Python and Quenscript / Lua.
#   bench/compare.sh [NAME ...]     (default: every bench/scripts/*.qx)
# Environment: QX_DBG (default build/qx_dbg, built in Release when missing),
#              RUNS (default 5).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
scripts="$root/bench/scripts"
runs=${RUNS:-5}

need=()
command -v lua5.4 >/dev/null || need+=(lua5.4)
command -v hyperfine >/dev/null || need+=(hyperfine)
[[ -x /usr/bin/python3 ]] || need+=(python3)
if ((${#need[@]})); then
  sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" </dev/null
fi

# Debian's own Python: a version manager's shim in PATH would add its start-up to every run.
py=/usr/bin/python3
qx=${QX_DBG:-$root/build/qx_dbg}
if [[ ! -x "$qx" ]]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build" -j"$(nproc)" --target qx_dbg
fi

if (($#)); then names=("$@"); else
  names=()
  for f in "$scripts"/*.qx; do names+=("$(basename "$f" .qx)"); done
fi

# The debugger runs a script when told so at its prompt; -s keeps the prompt quiet.
qx_cmd() { echo "printf 'run\\nquit\\n' | '$qx' -s '$scripts/$1.qx'"; }
qx_output() { printf 'run\nquit\n' | "$qx" -s "$scripts/$1.qx" | sed -n '/^Launching/,/^The interpreter/p' | sed '1d;$d' | sed '/^$/d'; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-10s %10s %10s %10s %8s %8s\n' program quenscript python lua "qx/py" "qx/lua"
for name in "${names[@]}"; do
  # Same work, same answer: refuse to time programs that disagree.
  want=$("$py" "$scripts/$name.py")
  got_qx=$(qx_output "$name")
  got_lua=$(lua5.4 "$scripts/$name.lua")
  if [[ "$got_qx" != "$want" || "$got_lua" != "$want" ]]; then
    echo "$name: outputs differ (python '$want', quenscript '$got_qx', lua '$got_lua')" >&2
    exit 1
  fi
  hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$work/$name.json" \
    -n quenscript "bash -c \"$(qx_cmd "$name")\"" \
    -n python "$py $scripts/$name.py" \
    -n lua "lua5.4 $scripts/$name.lua" >/dev/null 2>&1
  "$py" - "$work/$name.json" "$name" <<'PY'
import json, sys
res = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
q, p, l = res["quenscript"], res["python"], res["lua"]
print(f"{sys.argv[2]:<10} {q*1000:8.0f}ms {p*1000:8.0f}ms {l*1000:8.0f}ms {q/p:8.2f} {q/l:8.2f}")
PY
done
