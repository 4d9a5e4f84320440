#!/usr/bin/env bash
# usage: interrupt_test.sh QX_DBG SCRIPT SERVER_DIR
# Runs SCRIPT, whose transfer stalls, in the debugger; sends Ctrl+C (SIGINT) once
# the test server holds the request. The transfer must end within a few seconds
# and the run end as an interrupted one, with nothing after the transfer run.
set -uo pipefail
dbg=$1
script=$2
server=$3
set -a
. "$server/server.env" || exit 1
set +a
export QX_CURL_INTERRUPT_TAG=$$-$RANDOM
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

for ((i = 0; i < 150; i++)); do
  grep -q "tag=$QX_CURL_INTERRUPT_TAG" "$server/requests.log" && break
  kill -0 "$pid" 2>/dev/null || fail "the debugger ended before the transfer started"
  sleep 0.1
done
((i < 150)) || fail "the request never reached the server"
# Let libcurl settle into waiting for the rest of the body.
sleep 0.3
kill -INT "$pid"
sent=$SECONDS
for ((i = 0; i < 100; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
((i < 100)) && wait "$pid"
status=$?
((i < 100)) || fail "still running 10 s after Ctrl+C"
((status == 0)) || fail "exit code $status"
grep -q "Keyboard Interrupt (Ctrl+C Received)" "$work/out" || fail "no interrupt notice"
grep -q "^waiting$" "$work/out" || fail "the script did not start its transfer"
grep -q "not reached" "$work/out" && fail "the run went on after the transfer"
grep -Eq 'ERROR: (Address|Leak)Sanitizer|: runtime error: ' "$work/err" && fail "sanitizer report"
echo "ended $((SECONDS - sent)) s after Ctrl+C"
exit 0
