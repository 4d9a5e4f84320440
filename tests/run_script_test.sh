#!/usr/bin/env bash
# usage: run_script_test.sh QX_DBG SCRIPT.qx
# Runs SCRIPT.qx under the debugger from the script's own folder (so messages name the
# file without a path) and compares with the files beside it:
#   NAME.out     standard output (required)
#   NAME.err     standard error (compared when present)
#   NAME.in      the session typed at the prompt (default: "run", then "quit")
#   NAME.args    the debugger's command line instead of "-s NAME.qx" (words, no quoting)
# The debugger must end with exit code 0 (start-up failures are tested elsewhere).
# Before comparing, elapsed "up to Nms" figures become "up to Nms", and the values of
# QX_IMPORT_PATH and QUENSCRIPT_HOME, and the script's own folder, are written as
# those names ($SCRIPT_DIR for the folder).
# The script finds a fresh empty folder of its own in QX_TEST_TMPDIR (removed
# afterwards), and, when QX_TEST_ENV_FILE names a file (NAME=VALUE lines that a
# test fixture wrote, such as a local server's address), those variables.
set -uo pipefail

dbg=$1
script=$2
dir=$(cd "$(dirname "$script")" && pwd)
base=$(basename "$script" .qx)

if [[ ! -f "$dir/$base.out" ]]; then
  echo "missing expected output $dir/$base.out" >&2
  exit 1
fi

export QX_SCRIPT_DIR=$dir
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
export QX_TEST_TMPDIR=$work/tmp
if [[ -n "${QX_TEST_ENV_FILE:-}" ]]; then
  if [[ ! -f "$QX_TEST_ENV_FILE" ]]; then
    echo "missing $QX_TEST_ENV_FILE (is its fixture running?)" >&2
    exit 1
  fi
  set -a
  # shellcheck disable=SC1090
  . "$QX_TEST_ENV_FILE"
  set +a
fi

normalize() {
  perl -pe '
    s/up to [0-9]+ms/up to Nms/g;
    s/\Q$ENV{QX_IMPORT_PATH}\E/\$QX_IMPORT_PATH/g if length($ENV{QX_IMPORT_PATH} // "");
    s/\Q$ENV{QUENSCRIPT_HOME}\E/\$QUENSCRIPT_HOME/g if length($ENV{QUENSCRIPT_HOME} // "");
    s/\Q$ENV{QX_SCRIPT_DIR}\E/\$SCRIPT_DIR/g;
  ' "$1"
}

cd "$dir"
args=(-s "$base.qx")
if [[ -f "$base.args" ]]; then
  read -r -a args <"$base.args" || true
fi
if [[ -f "$base.in" ]]; then
  timeout 50 "$dbg" "${args[@]}" <"$base.in" >"$work/out" 2>"$work/err"
else
  timeout 50 "$dbg" "${args[@]}" <<<$'run\nquit' >"$work/out" 2>"$work/err"
fi
status=$?
if ((status == 124)); then
  echo "timed out" >&2
  exit 1
fi

failed=0
if grep -Eq 'ERROR: (Address|Leak)Sanitizer|: runtime error: ' "$work/err"; then
  echo "sanitizer report:" >&2
  cat "$work/err" >&2
  exit 1
fi
if ((status != 0)); then
  echo "exit code $status, expected 0" >&2
  failed=1
fi
if ! diff -u --label expected --label actual <(normalize "$base.out") <(normalize "$work/out"); then
  echo "stdout differs from $base.out" >&2
  failed=1
fi
if [[ -f "$base.err" ]]; then
  if ! diff -u --label expected --label actual <(normalize "$base.err") <(normalize "$work/err"); then
    echo "stderr differs from $base.err" >&2
    failed=1
  fi
elif ((failed)) && [[ -s "$work/err" ]]; then
  # Without an .err file stderr is not compared, but show it to help a failing case.
  echo "--- stderr:" >&2
  cat "$work/err" >&2
fi
exit $failed
