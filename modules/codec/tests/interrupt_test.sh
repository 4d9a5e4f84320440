#!/usr/bin/env bash
# usage: interrupt_test.sh QX_DBG SCRIPT
# Runs SCRIPT, which prints "reading" and then reads what never ends, in the
# debugger, and sends Ctrl+C (SIGINT) once it reads. The run must end as an
# interrupted one within two seconds, with nothing after the read run.
set -uo pipefail
dbg=$1
script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'run\nquit\n' >"$work/in"
"$dbg" -s "$script" <"$work/in" >"$work/out" 2>"$work/err" &
pid=$!

fail() {
  echo "$1" >&2
  kill -KILL "$pid" 2>/dev/null
  echo "--- stdout:" >&2; cat "$work/out" >&2
  echo "--- stderr:" >&2; cat "$work/err" >&2
  exit 1
}

for ((i = 0; i < 100; i++)); do
  grep -q "^reading$" "$work/out" && break
  kill -0 "$pid" 2>/dev/null || fail "the debugger ended before the read started"
  sleep 0.1
done
((i < 100)) || fail "the script never started its read"
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the read ended by itself"
kill -INT "$pid"
for ((i = 0; i < 100; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
((i < 100)) || fail "still running 5 s after Ctrl+C"
((i <= 40)) || fail "ended only $((i * 50)) ms after Ctrl+C"
wait "$pid"
status=$?
((status == 0)) || fail "exit code $status"
grep -q "Keyboard Interrupt (Ctrl+C Received)" "$work/out" || fail "no interrupt notice"
grep -q "not reached" "$work/out" && fail "the run went on after the read"
grep -Eq 'ERROR: (Address|Leak)Sanitizer|: runtime error: ' "$work/err" && fail "sanitizer report"
echo "ended within $((i * 50)) ms of Ctrl+C"
exit 0
