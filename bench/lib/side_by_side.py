"""Runs benchmark programs in several interpreters side by side: the outputs checked to
agree, then interleaved rounds of wall time. Shared by bench/modules/compare.sh and
bench/modules/regex/engine_table.sh; argv_of(lang, case) gives a command line, case None
the empty program that measures start-up."""
import os, statistics, subprocess, sys, time

from qx_output import script_lines


def output(argv_of, feed, lang, case):
    """What one run prints, blank lines dropped; the debugger's own lines too for qx."""
    with open(feed) as stdin:
        text = subprocess.run(argv_of(lang, case), stdin=stdin, capture_output=True, text=True).stdout
    if lang == "qx":
        text = script_lines(text)
    return "\n".join(l for l in text.splitlines() if l.strip())


def check_outputs(argv_of, feed, langs, cases):
    """Exits when some case prints nothing or not the same in every language."""
    bad = False
    for case in cases:
        got = {lang: output(argv_of, feed, lang, case) for lang in langs}
        if len(set(got.values())) != 1 or not got["qx"]:
            print("%s: outputs differ or are empty:\n%s" % (case, "\n".join("  %s: %r" % kv for kv in got.items())),
                  file=sys.stderr)
            bad = True
    if bad:
        sys.exit(1)


def run_once(argv_of, feed, lang, case):
    with open(feed) as stdin, open(os.devnull, "w") as null:
        start = time.perf_counter()
        status = subprocess.run(argv_of(lang, case), stdin=stdin, stdout=null, stderr=null).returncode
        wall = time.perf_counter() - start
    if status != 0:
        sys.exit("%s %s failed (status %d)" % (lang, case or "empty program", status))
    return wall


def interleaved(argv_of, feed, langs, cases, rounds):
    """Minimum and median wall time in ms of every case (and None, the empty program) in
    every language, over rounds that each run everything once."""
    rows = [None] + list(cases)
    walls = {(r, l): [] for r in rows for l in langs}
    for _ in range(rounds):
        for r in rows:
            for l in langs:
                walls[r, l].append(run_once(argv_of, feed, l, r))
    lo = {k: min(v) * 1000 for k, v in walls.items()}
    med = {k: statistics.median(v) * 1000 for k, v in walls.items()}
    return lo, med
