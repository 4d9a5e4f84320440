#!/usr/bin/env python3
"""Runs every example of a Markdown page through qx_dbg and compares what it prints.

usage: primer_examples.py QX_DBG PAGE.md

An example is a ```qx block followed by a line "Output:" (or "Output of `run ARGS`:",
the arguments given to the script) and a ```text block: the script must print exactly
that text, write nothing to standard error and end normally with exit code 0. A ```qx
block whose first line is "# file: NAME" and that has no output block is only written,
under that name, beside the examples (a package they import, say). Any other ```qx block
is an error, so no example goes unchecked. The examples run in a temporary folder of
their own, with nothing on standard input but the session typed at the prompt.
"""
import concurrent.futures
import difflib
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\w*)\s*$")
OUTPUT = re.compile(r"^Output(?: of `run(?: (.*))?`)?:$")
NAMED = re.compile(r"^# file: (\S+)$")
# The debugger's own lines around a run that ended normally (qx_dbg -s).
HEAD = ("> Compiling...\n", re.compile(r"The compiler has exited normally, up to \d+ms\.\n"),
        "Launching new interpreter instance...\n")
TAIL = re.compile(r"\nThe interpreter instance has exited normally with exit code 0, up to \d+ms\.\n> \Z")


def blocks(lines):
    """(line number, info string, text) of each fenced block, and the line after it."""
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        start = i
        i += 1
        while i < len(lines) and not FENCE.match(lines[i]):
            i += 1
        if i == len(lines):
            raise SystemExit(f"line {start + 1}: a code block is not closed")
        yield start + 1, m.group(1), "".join(l + "\n" for l in lines[start + 1:i]), i + 1
        i += 1


def examples(page):
    """Files to write and examples to run: (line, name, script, args, expected)."""
    lines = open(page, encoding="utf-8").read().split("\n")
    found = list(blocks(lines))
    files, runs = {}, []
    k = 0
    while k < len(found):
        line, info, text, after = found[k]
        k += 1
        if info != "qx":
            continue
        first = text.split("\n", 1)[0]
        named = NAMED.match(first)
        # The output block follows after blank lines and its "Output" line.
        j = after
        while j < len(lines) and not lines[j].strip():
            j += 1
        out = OUTPUT.match(lines[j]) if j < len(lines) else None
        if not out:
            if named:
                files[named.group(1)] = text
                continue
            raise SystemExit(f"{page}:{line}: an example without an \"Output:\" block after it")
        fence = j + 1
        while fence < len(lines) and not lines[fence].strip():
            fence += 1
        if k >= len(found) or found[k][1] != "text" or found[k][0] != fence + 1:
            raise SystemExit(f"{page}:{j + 1}: \"Output:\" is not followed by a ```text block")
        expected = found[k][2]
        k += 1
        name = named.group(1) if named else f"example_{line}.qx"
        runs.append((line, name, text, (out.group(1) or "").strip(), expected))
    return files, runs


def script_output(stdout):
    """What the script printed, or None when the run did not end normally."""
    head, compiled, launch = HEAD
    if not stdout.startswith(head):
        return None
    rest = stdout[len(head):]
    m = compiled.match(rest)
    if not m or not rest[m.end():].startswith(launch):
        return None
    rest = rest[m.end() + len(launch):]
    m = TAIL.search(rest)
    return rest[:m.start()] if m else None


def run(qx, folder, example):
    line, name, script, args, expected = example
    with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
        f.write(script)
    session = ("run " + args if args else "run") + "\nquit\n"
    try:
        r = subprocess.run([qx, "-s", name], cwd=folder, input=session, capture_output=True,
                           text=True, timeout=15)
    except subprocess.TimeoutExpired:
        return f"line {line}: timed out"
    got = script_output(r.stdout)
    problems = []
    if r.returncode != 0:
        problems.append(f"qx_dbg ended with exit code {r.returncode}")
    if r.stderr:
        problems.append("standard error:\n" + r.stderr)
    if got is None:
        problems.append("the run did not end normally; standard output:\n" + r.stdout)
    elif got != expected:
        problems.append("".join(difflib.unified_diff(
            expected.splitlines(True), got.splitlines(True), "expected", "printed")))
    return f"line {line}: " + "\n".join(problems) if problems else None


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    qx, page = os.path.abspath(sys.argv[1]), sys.argv[2]
    files, runs = examples(page)
    if not runs:
        raise SystemExit(f"{page}: no examples found")
    with tempfile.TemporaryDirectory(prefix="qx-primer-") as folder:
        for name, text in files.items():
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(text)
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            failures = [f for f in pool.map(lambda e: run(qx, folder, e), runs) if f]
    for f in failures:
        print(f"{page}:{f}\n")
    print(f"{len(runs) - len(failures)} of {len(runs)} examples print what {os.path.basename(page)} shows")
    sys.exit(1 if failures else 0)


main()
