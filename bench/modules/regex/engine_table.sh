#!/usr/bin/env bash
# The regex cases in Quenscript, Python 3 and the standard engine alone, side by side.
#   bench/modules/regex/engine_table.sh [CASE ...]     (default: every bench/modules/regex/*.qx)
# Like bench/modules/compare.sh, with a third program: qx_bench_regex_engine (engine_direct.cpp,
# built by `make bench`), which runs each case's pattern with the standard engine called
# directly from C++. All three must print the same lines. Rounds (ROUNDS, default 5)
# interleave the three; the table gives the minimum and median wall time net of start-up,
# and the script's time over Python's and over the engine's, both from the minimums.
# QX_DBG (default build/qx_dbg) with the modules of its build; ENGINE (default
# build/qx_bench_regex_engine).
set -euo pipefail

root=$(cd "$(dirname "$0")/../../.." && pwd)
dir="$root/bench/modules/regex"
qx=${QX_DBG:-$root/build/qx_dbg}
engine=${ENGINE:-$(dirname "$qx")/qx_bench_regex_engine}
for tool in "$qx" "$engine"; do
  [[ -x "$tool" ]] || { echo "missing $tool (make bench builds both)" >&2; exit 2; }
done
modules=$(cd "$(dirname "$qx")" && pwd)/modules

cases=("$@")
if ((${#cases[@]} == 0)); then
  for f in "$dir"/*.qx; do cases+=("$(basename "$f" .qx)"); done
fi

data=$(mktemp -d "${TMPDIR:-/tmp}/qx-bench-regex-XXXXXX")
work=$(mktemp -d "${TMPDIR:-/tmp}/qx-bench-work-XXXXXX")
trap 'rm -rf "$data" "$work"' EXIT
/usr/bin/python3 "$dir/prepare.py" "$data"

QX_IMPORT_PATH=$modules /usr/bin/python3 - "$qx" "$engine" "$dir" "$data" "$work" "${ROUNDS:-5}" "$root/bench/lib" "${cases[@]}" <<'PY'
import os, sys

qx, engine, folder, data, work, rounds, lib, *cases = sys.argv[1:]
sys.dont_write_bytecode = True  # nothing left behind in the source tree
sys.path.insert(0, lib)
from side_by_side import check_outputs, interleaved
rounds = int(rounds)
langs = ("qx", "py", "engine")
for ext in ("qx", "py"):
    open(os.path.join(work, "empty." + ext), "w").close()
feed = os.path.join(work, "run.in")
with open(feed, "w") as f:
    f.write("run %s\nquit\n" % data)


def argv(lang, case):
    if lang == "engine":
        return [engine, case or "empty", data]
    base = os.path.join(work, "empty") if case is None else os.path.join(folder, case)
    if lang == "qx":
        return [qx, "-s", base + ".qx"]
    return ["/usr/bin/python3", base + ".py", data]


check_outputs(argv, feed, langs, cases)
lo, med = interleaved(argv, feed, langs, cases, rounds)
print("Wall time in ms over %d interleaved rounds: minimum and median, net of start-up." % rounds)
print("%-14s %8s %8s %8s %8s %8s %8s %7s %7s" % (
    "case", "qx min", "qx med", "py min", "py med", "eng min", "eng med", "qx/py", "qx/eng"))
print("%-14s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f   (empty program, not net)" % (
    "start-up", lo[None, "qx"], med[None, "qx"], lo[None, "py"], med[None, "py"], lo[None, "engine"],
    med[None, "engine"]))
for r in cases:
    net = {l: (lo[r, l] - lo[None, l], med[r, l] - med[None, l]) for l in langs}
    print("%-14s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %7.2f %7.2f" % (
        r, net["qx"][0], net["qx"][1], net["py"][0], net["py"][1], net["engine"][0], net["engine"][1],
        net["qx"][0] / net["py"][0], net["qx"][0] / net["engine"][0]))
PY
