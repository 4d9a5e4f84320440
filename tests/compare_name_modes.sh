#!/usr/bin/env bash
# usage: compare_name_modes.sh QX_DBG SCRIPT...
# Runs each script under the debugger ("run", then "quit") twice: as always, and
# on the reference path, with every name looked up by name and every statement
# run by the tree walk (QX_TEST_NAMES_BY_LOOKUP=1 and QX_TEST_TREE_WALK=1,
# switches for tests). Standard output,
# standard error and the exit code must be the same, elapsed times and the line
# where the stack runs out aside. A script whose run takes longer than
# QX_NAME_MODES_BUDGET seconds (default 8: a seed that waits on purpose) cannot
# be compared within a test's time and is skipped (exit 77) when no other is
# compared.
set -uo pipefail

dbg=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
  local mode=$1 script=$2
  (cd "$(dirname "$script")" &&
    env QX_TEST_NAMES_BY_LOOKUP="$mode" QX_TEST_TREE_WALK="$mode" timeout "${QX_NAME_MODES_BUDGET:-8}" "$dbg" -s "$(basename "$script")" <<<$'run\nquit' \
      >"$work/out.$mode" 2>"$work/err.$mode")
  echo $? >"$work/status.$mode"
  # Where the stack runs out moves with where the stack starts (address space
  # layout, environment size): that line is no property of either way.
  perl -pi -e 's/up to [0-9]+ms/up to Nms/g; s/line [0-9]+(: Runtime Error: Stack overflow\.)/line N$1/' \
    "$work/out.$mode" "$work/err.$mode"
}

failed=0
compared=0
for script in "$@"; do
  run 0 "$script"
  if [[ $(cat "$work/status.0") == 124 ]]; then
    echo "$script: skipped, a run takes longer than ${QX_NAME_MODES_BUDGET:-8} s" >&2
    continue
  fi
  run 1 "$script"
  compared=$((compared + 1))
  if grep -Eq 'ERROR: (Address|Leak)Sanitizer|: runtime error: ' "$work/err.0" "$work/err.1"; then
    echo "$script: sanitizer report" >&2
    cat "$work/err.0" "$work/err.1" >&2
    failed=1
    continue
  fi
  for part in status out err; do
    if ! diff -u --label normal --label reference "$work/$part.0" "$work/$part.1" >&2; then
      echo "$script: $part differs between the normal and the reference path" >&2
      failed=1
    fi
  done
done
if ((failed == 0 && compared == 0)); then exit 77; fi
exit $failed
