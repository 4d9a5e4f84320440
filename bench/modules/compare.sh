#!/usr/bin/env bash
# Times a module's benchmark cases in Quenscript and Python 3 side by side.
#   bench/modules/compare.sh NAME [CASE ...]     (default: every bench/modules/NAME/*.qx)
# bench/modules/NAME/ holds, per case, CASE.qx and CASE.py doing the same work; both get
# one argument, a folder of data that NAME/prepare.py (when present) writes once per run.
# Both must print the same lines (a length, a digest): that is checked before timing.
# Rounds (ROUNDS, default 5) interleave the two interpreters, so a busy spell of the
# machine hits both alike; the table gives the minimum and median wall time, net of
# start-up (an empty program in each, measured the same way), and their ratio.
# QX_DBG (default build/qx_dbg) with the modules of its build on the import path.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
if (($# < 1)); then
  echo "usage: $0 NAME [CASE ...]" >&2
  exit 2
fi
name=$1
shift
dir="$root/bench/modules/$name"
[[ -d "$dir" ]] || { echo "no such folder: $dir" >&2; exit 2; }
qx=${QX_DBG:-$root/build/qx_dbg}
if [[ ! -x "$qx" ]]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build" -j"$(nproc)" --target qx_dbg qx_modules
fi
modules=$(cd "$(dirname "$qx")" && pwd)/modules

cases=("$@")
if ((${#cases[@]} == 0)); then
  for f in "$dir"/*.qx; do cases+=("$(basename "$f" .qx)"); done
fi

data=$(mktemp -d "${TMPDIR:-/tmp}/qx-bench-$name-XXXXXX")
trap 'rm -rf "$data"' EXIT
if [[ -f "$dir/prepare.py" ]]; then
  /usr/bin/python3 "$dir/prepare.py" "$data"
fi

QX_IMPORT_PATH=$modules /usr/bin/python3 - "$qx" "$dir" "$data" "${ROUNDS:-5}" "$root/bench/lib" "${cases[@]}" <<'PY'
import os, sys, tempfile

qx, folder, data, rounds, lib, *cases = sys.argv[1:]
sys.dont_write_bytecode = True  # nothing left behind in the source tree
sys.path.insert(0, lib)
from side_by_side import check_outputs, interleaved
rounds = int(rounds)
work = tempfile.mkdtemp(prefix="qx-bench-")
for ext in ("qx", "py"):
    open(os.path.join(work, "empty." + ext), "w").close()
feed = os.path.join(work, "run.in")
with open(feed, "w") as f:
    f.write("run %s\nquit\n" % data)


def argv(lang, case):
    base = os.path.join(work, "empty") if case is None else os.path.join(folder, case)
    if lang == "qx":
        return [qx, "-s", base + ".qx"]
    return ["/usr/bin/python3", base + ".py", data]


check_outputs(argv, feed, ("qx", "py"), cases)
lo, med = interleaved(argv, feed, ("qx", "py"), cases, rounds)
print("Wall time in ms over %d interleaved rounds: minimum and median, net of start-up." % rounds)
print("%-22s %9s %9s %9s %9s %7s" % ("case", "qx min", "qx med", "py min", "py med", "qx/py"))
print("%-22s %9.1f %9.1f %9.1f %9.1f %7s   (empty program, not net)" % (
    "start-up", lo[None, "qx"], med[None, "qx"], lo[None, "py"], med[None, "py"], ""))
for r in cases:
    q = (lo[r, "qx"] - lo[None, "qx"], med[r, "qx"] - med[None, "qx"])
    p = (lo[r, "py"] - lo[None, "py"], med[r, "py"] - med[None, "py"])
    print("%-22s %9.1f %9.1f %9.1f %9.1f %7.2f" % (r, q[0], q[1], p[0], p[1], q[0] / p[0]))
PY
