#!/usr/bin/env python3
"""Instructions per script-level operation, side by side in Quenscript, Python and Lua (callgrind).

Each program of bench/ops repeats one operation N times in a loop; base.qx is that loop with
`t = 1`. Every program is counted at N=1 and N=20001: the slope is the cost of one pass, so
start-up and compile drop out. The "net" columns are a row minus base's: the operation's own cost.
Needs valgrind, and python3 and lua5.4 for their columns (a missing one shows "-").
usage: python3 bench/ops_ic.py QX_DBG [NAME ...]   (default: every program; JOBS=3)"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

OPS = Path(__file__).resolve().parent / "ops"
SMALL, LARGE = 1, 20001
# Python salts its string hashes per run; a fixed seed keeps the counts repeatable.
ENV = dict(os.environ, PYTHONHASHSEED="0")
LANGS = ("qx", "py", "lua")


def interpreters(qx):
    # Debian's own Python: a version manager's shim in PATH would add its start-up to every count.
    py = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else shutil.which("python3")
    return {"qx": qx, "py": py, "lua": shutil.which("lua5.4")}


def command(lang, program, name, n):
    """argv and standard input of one run; the debugger takes its arguments from `run`."""
    if lang == "qx":
        return [program, "-s", str(OPS / f"{name}.qx")], f"run {n}\nquit\n"
    return [program, str(OPS / f"{name}.{lang}"), str(n)], ""


def count(lang, program, name, n):
    argv, stdin = command(lang, program, name, n)
    r = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                       input=stdin, capture_output=True, text=True, env=ENV)
    m = re.search(r"Collected : (\d+)", r.stderr)
    if not m:
        sys.exit(f"callgrind gave no count for {' '.join(argv)}:\n{r.stderr}")
    return int(m.group(1))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if not shutil.which("valgrind"):
        sys.exit("valgrind is needed (apt-get install valgrind)")
    progs = interpreters(str(Path(sys.argv[1]).resolve()))
    names = sys.argv[2:] or sorted(p.stem for p in OPS.glob("*.qx"))
    rows = names if "base" in names else ["base"] + names
    for name in rows:
        for lang in LANGS:
            if progs[lang] and not (OPS / f"{name}.{lang}").is_file():
                sys.exit(f"missing {OPS / f'{name}.{lang}'}")
    langs = [l for l in LANGS if progs[l]]
    jobs = [(l, nm, n) for nm in rows for l in langs for n in (SMALL, LARGE)]
    with concurrent.futures.ThreadPoolExecutor(int(os.environ.get("JOBS", "3"))) as ex:
        got = dict(zip(jobs, ex.map(lambda j: count(j[0], progs[j[0]], j[1], j[2]), jobs)))
    per = {(l, nm): (got[l, nm, LARGE] - got[l, nm, SMALL]) / (LARGE - SMALL)
           for nm in rows for l in langs}

    def cell(l, nm, net):
        if l not in langs:
            return f"{'-':>8}"
        return f"{per[l, nm] - (per[l, 'base'] if net else 0):>8.0f}"

    print(f"{'operation':<14}" + "".join(f"{l:>8}" for l in LANGS)
          + "".join(f"{l + ' net':>8}" for l in LANGS))
    for nm in rows:
        print(f"{nm:<14}" + "".join(cell(l, nm, False) for l in LANGS)
              + "".join(cell(l, nm, True) for l in LANGS))


main()
