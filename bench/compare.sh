#!/usr/bin/env bash
# Compares every program of bench/scripts/ in Quenscript, Python 3 and Lua 5.4.
#   bench/compare.sh [--time | --instructions] [--quick] [NAME ...]
#                                     (default: both modes, every bench/scripts/*.qx)
# Time mode: ROUNDS rounds (default 7, --quick 3), each running every program once in
#   each interpreter, so a busy spell of this shared machine hits all three alike. Prints
#   the minimum and median wall time net of start-up (an empty program, measured the same
#   way and shown apart) and the peak RSS.
# Instruction mode: callgrind counts every program at its scaled-down size (below), less
#   the empty program's count. Stable where wall time is not: the figure to decide by.
# Outputs are checked to agree at the size used before anything is measured.
# Environment: QX_DBG (default build/qx_dbg, built in Release when missing; the debugger
#   hooks are in, as users run it), ROUNDS, JOBS (parallel callgrind runs, default 3).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
scripts="$root/bench/scripts"

modes=(time instructions)
quick=0
names=()
for a in "$@"; do
  case $a in
    --time) modes=(time) ;;
    --instructions) modes=(instructions) ;;
    --quick) quick=1 ;;
    -*) echo "usage: $0 [--time | --instructions] [--quick] [NAME ...]" >&2; exit 2 ;;
    *) names+=("$a") ;;
  esac
done
if ((quick)); then rounds=${ROUNDS:-3}; else rounds=${ROUNDS:-7}; fi

need=()
command -v lua5.4 >/dev/null || need+=(lua5.4)
command -v valgrind >/dev/null || need+=(valgrind)
[[ -x /usr/bin/python3 ]] || need+=(python3)
[[ -x /usr/bin/time ]] || need+=(time)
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

if ((${#names[@]} == 0)); then
  for f in "$scripts"/*.qx; do names+=("$(basename "$f" .qx)"); done
fi

for mode in "${modes[@]}"; do
  "$py" - "$mode" "$rounds" "$qx" "$scripts" "${JOBS:-3}" "$root/bench/lib" "${names[@]}" <<'PY'
import concurrent.futures, os, re, statistics, subprocess, sys, tempfile, threading, time

mode, rounds, qx, scripts, jobs, lib, *names = sys.argv[1:]
sys.dont_write_bytecode = True  # nothing left behind in the source tree
sys.path.insert(0, lib)
from qx_output import script_lines
rounds, jobs = int(rounds), int(jobs)

# Sizes for the instruction count, about a twentieth of each program's default work: large
# enough that the work outweighs start-up, small enough for callgrind. A program missing
# here is counted at its default size.
SMALL = {"array_sum": 20000, "concat": 20000, "fib": 20, "sequences": 20000, "sieve": 100000,
         "strings": 10000, "structs": 50000, "sum_loop": 200000, "word_count": 50000,
         "linked_list": 15000, "scheduler": 3000, "physics": 250, "queens": 12, "hanoi": 40,
         "permute": 35000}

# Python salts its string hashes per run; a fixed seed keeps the counts repeatable.
ENV = dict(os.environ, PYTHONHASHSEED="0")
LANGS = ("quenscript", "python", "lua")
work = tempfile.mkdtemp(prefix="qx-compare-")
for ext in ("qx", "py", "lua"):
    open(os.path.join(work, "empty." + ext), "w").close()


def command(lang, name, size):
    """argv and the file given as stdin; name None is the empty program."""
    if name is None:
        base, args = os.path.join(work, "empty"), []
    else:
        base, args = os.path.join(scripts, name), ([] if size is None else [str(size)])
    if lang == "quenscript":
        # The debugger runs a script when told so at its prompt; -s keeps the prompt quiet.
        feed = os.path.join(work, "run-%s.in" % "-".join(args))
        if not os.path.exists(feed):
            # Written aside and renamed: parallel runs must never read it half written.
            with open(feed + ".%d" % threading.get_ident(), "w") as f:
                f.write(" ".join(["run"] + args) + "\nquit\n")
            os.replace(f.name, feed)
        return [qx, "-s", base + ".qx"], feed
    if lang == "python":
        return ["/usr/bin/python3", base + ".py"] + args, os.devnull
    return ["lua5.4", base + ".lua"] + args, os.devnull


def output(lang, name, size):
    """What the program prints, and its peak RSS in KiB."""
    argv, feed = command(lang, name, size)
    # GNU time forks a small process to exec the program; a child spawned from this
    # script would count the script's own pages in its peak RSS.
    rss_file = os.path.join(work, "rss-%d" % threading.get_ident())
    with open(feed) as stdin:
        text = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_file] + argv, stdin=stdin,
                              capture_output=True, text=True, env=ENV).stdout
    with open(rss_file) as f:
        rss = int(f.read().split()[-1])
    if lang == "quenscript":
        text = script_lines(text)
    return "\n".join(l for l in text.splitlines() if l.strip()), rss


def check(size_of):
    """Same work, same answer: refuse to measure programs that disagree. Returns the
    peak RSS of every run, the empty program's under None."""
    bad, rss = False, {}
    for name in [None] + names:
        got = {}
        for lang in LANGS:
            got[lang], rss[name, lang] = output(lang, name, size_of(name))
        if len(set(got.values())) != 1:
            print("%s: outputs differ: %r" % (name, got), file=sys.stderr)
            bad = True
    if bad:
        sys.exit(1)
    return rss


def run_once(lang, name):
    """Wall seconds of one run, the child timed from spawn to exit."""
    argv, feed = command(lang, name, None)
    with open(feed) as stdin, open(os.devnull, "w") as null:
        start = time.perf_counter()
        pid = os.posix_spawnp(argv[0], argv, ENV, file_actions=[
            (os.POSIX_SPAWN_DUP2, stdin.fileno(), 0), (os.POSIX_SPAWN_DUP2, null.fileno(), 1),
            (os.POSIX_SPAWN_DUP2, null.fileno(), 2)])
        _, status = os.waitpid(pid, 0)
        wall = time.perf_counter() - start
    if status != 0:
        sys.exit("%s %s failed (status %d)" % (lang, name or "empty program", status))
    return wall


def time_mode():
    rss = check(lambda name: None)
    rows = [None] + names
    walls = {(r, l): [] for r in rows for l in LANGS}
    for _ in range(rounds):
        for r in rows:
            for l in LANGS:
                walls[r, l].append(run_once(l, r))
    lo = {k: min(v) * 1000 for k, v in walls.items()}
    med = {k: statistics.median(v) * 1000 for k, v in walls.items()}
    print("Wall time in ms over %d interleaved rounds: minimum and median, net of start-up." % rounds)
    print("%-11s %8s %8s %8s %8s %8s %8s %7s %7s" % (
        "program", "qx min", "qx med", "py min", "py med", "lua min", "lua med", "qx/py", "qx/lua"))
    print("%-11s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %7s %7s   (empty program, not net)" % (
        ("start-up",) + tuple(x for l in LANGS for x in (lo[None, l], med[None, l])) + ("", "")))
    for r in names:
        net = {l: (lo[r, l] - lo[None, l], med[r, l] - med[None, l]) for l in LANGS}
        print("%-11s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %7.2f %7.2f" % (
            (r,) + tuple(x for l in LANGS for x in net[l])
            + (net["quenscript"][0] / net["python"][0], net["quenscript"][0] / net["lua"][0])))
    print()
    print("Peak RSS in MiB (of the run that checked the output).")
    print("%-11s %8s %8s %8s %7s %7s" % ("program", "qx", "py", "lua", "qx/py", "qx/lua"))
    for r in rows:
        q, p, l = (rss[r, lang] / 1024 for lang in LANGS)
        print("%-11s %8.1f %8.1f %8.1f %7.2f %7.2f" % (r or "start-up", q, p, l, q / p, q / l))


def instructions(lang, name):
    argv, feed = command(lang, name, None if name is None else SMALL.get(name))
    with open(feed) as stdin:
        err = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                             stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             text=True, env=ENV).stderr
    found = re.search(r"Collected : (\d+)", err)
    if not found:
        sys.exit("callgrind gave no count for %s %s:\n%s" % (lang, name, err))
    return int(found.group(1))


def units(name, size):
    """What one unit of work is: a call for fib, an iteration or element otherwise."""
    if name == "fib":
        a, b = 0, 1  # fib(n) makes 2 * fib(n + 1) - 1 calls
        for _ in range(size + 1):
            a, b = b, a + b
        return 2 * a - 1
    return size


def instruction_mode():
    check(lambda name: SMALL.get(name))
    rows = [None] + names
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futures = {(r, l): pool.submit(instructions, l, r) for r in rows for l in LANGS}
        ir = {k: f.result() for k, f in futures.items()}
    print("Instructions (callgrind) at scaled-down sizes, net of start-up; per unit: per call for fib,")
    print("per iteration or element otherwise.")
    print("%-11s %8s %13s %13s %13s %9s %9s %9s %7s %7s" % (
        "program", "size", "qx Ir", "py Ir", "lua Ir", "qx/unit", "py/unit", "lua/unit", "qx/py", "qx/lua"))
    print("%-11s %8s %13d %13d %13d   (empty program, not net)" % (
        ("start-up", "") + tuple(ir[None, l] for l in LANGS)))
    for r in names:
        size = SMALL.get(r)
        n = {l: ir[r, l] - ir[None, l] for l in LANGS}
        u = units(r, size) if size else 0
        per = tuple(("%9.0f" % (n[l] / u)) if u else "%9s" % "-" for l in LANGS)
        print("%-11s %8s %13d %13d %13d %s %s %s %7.2f %7.2f" % (
            (r, size or "default") + tuple(n[l] for l in LANGS) + per
            + (n["quenscript"] / n["python"], n["quenscript"] / n["lua"])))


try:
    time_mode() if mode == "time" else instruction_mode()
finally:
    for f in os.listdir(work):
        os.unlink(os.path.join(work, f))
    os.rmdir(work)
PY
  if [[ $mode == time && ${#modes[@]} -gt 1 ]]; then echo; fi
done
