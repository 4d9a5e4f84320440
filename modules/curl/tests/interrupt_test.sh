#!/usr/bin/env bash
# usage: interrupt_test.sh QX_DBG SCRIPT SERVER_DIR
# Runs SCRIPT, whose transfer stalls, in the debugger; sends Ctrl+C (SIGINT) once
# the test server holds the request. The transfer must end within a few seconds
# and the run end as an interrupted one, with nothing after the transfer run.
set -uo pipefail
. "$(dirname "$0")/../../../tests/support/interrupt_run.sh"
server=$3
set -a
. "$server/server.env" || exit 1
set +a
export QX_CURL_INTERRUPT_TAG=$$-$RANDOM
interrupt_start "$1" "$2"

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
interrupt_wait_end 100 0.1
interrupt_check_end transfer
grep -q "^waiting$" "$work/out" || fail "the script did not start its transfer"
echo "ended $((SECONDS - sent)) s after Ctrl+C"
exit 0
