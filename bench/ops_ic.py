#!/usr/bin/env python3
"""Instructions per script-level operation for the programs of bench/ops beside the shared ones.

The shared tool (ops_ic.py, found as shared/tools/ops_ic.py in a folder above this repository,
or given in OPS_IC) measures only the programs of its own folder. This runs that same tool,
unchanged, on a folder that holds both: the shared programs (base among them, the row every
operation is measured against) and this repository's bench/ops (ours win a name clash).
usage: python3 bench/ops_ic.py QX_DBG [NAME ...]   (default: every program of both; JOBS=3)"""
import os, sys, tempfile
from pathlib import Path

here = Path(__file__).resolve().parent


def find_tool():
    if os.environ.get("OPS_IC"):
        return Path(os.environ["OPS_IC"]).resolve()
    for up in here.parents:
        tool = up / "shared" / "tools" / "ops_ic.py"
        if tool.is_file():
            return tool
    sys.exit("ops_ic.py not found: give its path in OPS_IC")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tool = find_tool()
    shared = tool.parent.parent / "bench" / "ops"
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        ops = root / "bench" / "ops"
        ops.mkdir(parents=True)
        (root / "tools").mkdir()
        for folder in (shared, here / "ops"):
            for f in folder.iterdir():
                link = ops / f.name
                if link.is_symlink():
                    link.unlink()
                link.symlink_to(f.resolve())
        # The tool finds its programs beside the folder it runs from.
        code = compile(tool.read_text(), str(tool), "exec")
        sys.argv = [str(tool), str(Path(sys.argv[1]).resolve())] + sys.argv[2:]
        exec(code, {"__name__": "__main__", "__file__": str(root / "tools" / tool.name)})


main()
