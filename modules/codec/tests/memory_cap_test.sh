#!/usr/bin/env bash
# usage: memory_cap_test.sh QX_DBG SANITIZED SCRIPT...
# Runs each SCRIPT, which reads a stream that never ends, in the debugger under
# a cap on its address space: the run must end with the plain error of memory
# running out while reading, and the debugger go on to its prompt and exit 0.
set -uo pipefail
dbg=$1
sanitized=$2
shift 2
if [[ $sanitized == ON ]]; then
  # The sanitizer reserves terabytes of address space at start and aborts when
  # an allocation fails, so neither the cap nor the error can be had there.
  echo "skipped: a cap on the address space does not work under AddressSanitizer"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'run\nquit\n' >"$work/in"
for script in "$@"; do
  (ulimit -v 1500000; exec "$dbg" -s "$script" <"$work/in" >"$work/out" 2>"$work/err")
  status=$?
  show() {
    echo "$(basename "$script"): $1" >&2
    echo "--- stdout:" >&2; cat "$work/out" >&2
    echo "--- stderr:" >&2; cat "$work/err" >&2
    exit 1
  }
  ((status == 0)) || show "exit code $status"
  grep -q 'Runtime Error: Out of memory while reading the stream\.$' "$work/err" || show "no out-of-memory error"
  grep -q "not reached" "$work/out" && show "the run went on after the read"
  grep -q "exited unexpectedly" "$work/err" || show "the run did not end"
done
exit 0
