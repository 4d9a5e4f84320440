# Sourced by the Ctrl+C tests of the modules. interrupt_start runs a script in the
# debugger in the background (session `run`, `quit`); the test waits for the point it
# wants to interrupt, sends SIGINT, then interrupt_wait_end and interrupt_check_end say
# whether the run ended as an interrupted one.

# interrupt_start DBG SCRIPT: sets work (a scratch folder, removed on exit) and pid.
interrupt_start() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  printf 'run\nquit\n' >"$work/in"
  "$1" -s "$2" <"$work/in" >"$work/out" 2>"$work/err" &
  pid=$!
}

# fail MESSAGE: stops the debugger and shows what it printed.
fail() {
  echo "$1" >&2
  kill -KILL "$pid" 2>/dev/null
  echo "--- stdout:" >&2; cat "$work/out" >&2
  echo "--- stderr:" >&2; cat "$work/err" >&2
  exit 1
}

# interrupt_wait_end TRIES PAUSE: polls until the debugger ends; ended_after is the number
# of pauses it took, and a run still going after TRIES pauses fails.
interrupt_wait_end() {
  for ((ended_after = 0; ended_after < $1; ended_after++)); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep "$2"
  done
  fail "still running $1 pauses of $2 s after Ctrl+C"
}

# interrupt_check_end WHAT: exit code 0, the interrupt notice, nothing printed after WHAT
# (the script prints "not reached" after it), no sanitizer report.
interrupt_check_end() {
  wait "$pid"
  local status=$?
  ((status == 0)) || fail "exit code $status"
  grep -q "Keyboard Interrupt (Ctrl+C Received)" "$work/out" || fail "no interrupt notice"
  grep -q "not reached" "$work/out" && fail "the run went on after the $1"
  grep -Eq 'ERROR: (Address|Leak)Sanitizer|: runtime error: ' "$work/err" && fail "sanitizer report"
  return 0
}
