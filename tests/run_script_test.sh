#!/usr/bin/env bash
# usage: run_script_test.sh QX_DBG SCRIPT.qx
# Runs SCRIPT.qx under the debugger from the script's own folder (so messages name the
# file without a path) and compares its output with SCRIPT.out and, if present, SCRIPT.err.
# The session typed at the prompt is SCRIPT.in, or "run" then "quit".
set -uo pipefail

dbg=$1
script=$2
dir=$(cd "$(dirname "$script")" && pwd)
base=$(basename "$script" .qx)
expected_out="$dir/$base.out"
expected_err="$dir/$base.err"

if [[ ! -f "$expected_out" ]]; then
  echo "missing expected output $expected_out" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Timings vary from run to run.
normalize() { sed -E 's/up to [0-9]+ms/up to Nms/g' "$1"; }

cd "$dir"
if [[ -f "$base.in" ]]; then
  timeout 50 "$dbg" "$base.qx" <"$base.in" >"$work/out" 2>"$work/err"
else
  timeout 50 "$dbg" "$base.qx" <<<$'run\nquit' >"$work/out" 2>"$work/err"
fi
status=$?
if ((status == 124)); then
  echo "timed out" >&2
  exit 1
fi

failed=0
# The exit code is not compared, so sanitizer reports must be caught here.
if grep -Eq 'ERROR: (Address|Leak)Sanitizer|: runtime error: ' "$work/err"; then
  echo "sanitizer report:" >&2
  cat "$work/err" >&2
  exit 1
fi
if ! diff -u --label expected --label actual <(normalize "$expected_out") <(normalize "$work/out"); then
  echo "stdout differs from $base.out" >&2
  failed=1
fi
if [[ -f "$expected_err" ]]; then
  if ! diff -u --label expected --label actual <(normalize "$expected_err") <(normalize "$work/err"); then
    echo "stderr differs from $base.err" >&2
    failed=1
  fi
elif [[ -s "$work/err" ]]; then
  # Without an .err file stderr is not compared, but show it to help a failing case.
  ((failed)) && { echo "--- stderr:" >&2; cat "$work/err" >&2; }
fi
exit $failed
