#!/usr/bin/env bash
# usage: interrupt_test.sh QX_DBG SCRIPT
# Runs SCRIPT, which prints "reading" and then reads what never ends, in the
# debugger, and sends Ctrl+C (SIGINT) once it reads. The run must end as an
# interrupted one within two seconds, with nothing after the read run.
set -uo pipefail
. "$(dirname "$0")/../../../tests/support/interrupt_run.sh"
interrupt_start "$1" "$2"

for ((i = 0; i < 100; i++)); do
  grep -q "^reading$" "$work/out" && break
  kill -0 "$pid" 2>/dev/null || fail "the debugger ended before the read started"
  sleep 0.1
done
((i < 100)) || fail "the script never started its read"
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the read ended by itself"
kill -INT "$pid"
interrupt_wait_end 100 0.05
((ended_after <= 40)) || fail "ended only $((ended_after * 50)) ms after Ctrl+C"
interrupt_check_end read
echo "ended within $((ended_after * 50)) ms of Ctrl+C"
exit 0
