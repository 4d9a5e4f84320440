#!/usr/bin/env python3
"""Runs every script of examples/ as a user would and checks that it leaves no file behind.

usage: examples_write_nothing.py QX_DBG EXAMPLES_DIR MODULES_DIR

Each example runs without arguments (`run` at the prompt), from an empty folder of its own
and with TMPDIR naming another empty folder; the run must end normally with nothing on
standard error, and afterwards both folders must be empty again and the examples folder
must hold what it held before.
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

END = re.compile(r"\nThe interpreter instance has exited normally with exit code \d+, up to \d+ms\.\n> \Z")


def leftovers(folder):
    return sorted(os.path.relpath(os.path.join(d, n), folder)
                  for d, dirs, files in os.walk(folder) for n in dirs + files)


def run(qx, modules, script):
    with tempfile.TemporaryDirectory(prefix="qx-example-cwd-") as cwd, \
            tempfile.TemporaryDirectory(prefix="qx-example-tmp-") as tmp:
        env = dict(os.environ, QX_IMPORT_PATH=modules, TMPDIR=tmp)
        try:
            r = subprocess.run([qx, "-s", script], cwd=cwd, env=env, input="run\nquit\n",
                               capture_output=True, text=True, timeout=15)
        except subprocess.TimeoutExpired:
            return "timed out"
        problems = []
        if r.returncode != 0 or not END.search(r.stdout):
            problems.append(f"the run did not end normally (exit code {r.returncode}):\n{r.stdout}")
        if r.stderr:
            problems.append("standard error:\n" + r.stderr)
        for name, folder in (("current folder", cwd), ("TMPDIR", tmp)):
            left = leftovers(folder)
            if left:
                problems.append(f"left in its {name}: {', '.join(left)}")
        return "\n".join(problems) or None


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    qx, examples, modules = (os.path.abspath(a) for a in sys.argv[1:])
    before = leftovers(examples)
    scripts = [os.path.join(examples, n) for n in before if n.endswith(".qx") and os.sep not in n]
    if not scripts:
        raise SystemExit(f"no scripts in {examples}")
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        results = list(pool.map(lambda s: run(qx, modules, s), scripts))
    failed = 0
    for script, problem in zip(scripts, results):
        if problem:
            failed += 1
            print(f"{os.path.basename(script)}: {problem}\n")
    after = leftovers(examples)
    if after != before:
        failed += 1
        print(f"the examples folder changed: now {', '.join(after)}")
    print(f"{len(scripts)} examples run")
    sys.exit(1 if failed else 0)


main()
