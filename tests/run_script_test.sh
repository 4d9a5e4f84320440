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
# Every program started costs tens of milliseconds here, more than a short script's run:
# the paths are cut with the shell's own expansions, and one perl reads, normalizes and
# compares everything; diff runs only to show a difference.

dbg=$1
script=$2
case $script in
  */*) cd "${script%/*}" || exit 1 ;;
esac
dir=$PWD
base=${script##*/}
base=${base%.qx}

if [[ ! -f "$dir/$base.out" ]]; then
  echo "missing expected output $dir/$base.out" >&2
  exit 1
fi

export QX_SCRIPT_DIR=$dir
# A fresh folder: mkdir fails on one that exists, so another name is tried.
for attempt in 1 2 3 4 5; do
  work=${TMPDIR:-/tmp}/qx_script.$$.$RANDOM$RANDOM
  mkdir -m 700 "$work" "$work/tmp" 2>/dev/null && break
  work=
done
if [[ -z $work ]]; then
  echo "cannot make a scratch folder in ${TMPDIR:-/tmp}" >&2
  exit 1
fi
trap 'rm -rf "$work"' EXIT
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

# Exit code 4: a sanitizer report (printed). Otherwise bit 1: stdout differs, bit 2:
# stderr differs; the normalized texts are then left in $work for diff.
perl -e '
  sub slurp { open(my $f, "<", $_[0]) or die "$_[0]: $!\n"; local $/; my $t = <$f>; $t // "" }
  sub normalize {
    my $t = shift;
    $t =~ s/up to [0-9]+ms/up to Nms/g;
    $t =~ s/\Q$ENV{QX_IMPORT_PATH}\E/\$QX_IMPORT_PATH/g if length($ENV{QX_IMPORT_PATH} // "");
    $t =~ s/\Q$ENV{QUENSCRIPT_HOME}\E/\$QUENSCRIPT_HOME/g if length($ENV{QUENSCRIPT_HOME} // "");
    $t =~ s/\Q$ENV{QX_SCRIPT_DIR}\E/\$SCRIPT_DIR/g;
    $t;
  }
  my ($work, $base) = @ARGV;
  my $err = slurp("$work/err");
  if ($err =~ /ERROR: (Address|Leak)Sanitizer|: runtime error: /) {
    print STDERR "sanitizer report:\n", $err;
    exit 4;
  }
  my $differs = 0;
  my @parts = (["out", 1]);
  push @parts, ["err", 2] if -f "$base.err";
  for my $part (@parts) {
    my ($name, $bit) = @$part;
    my $expected = normalize(slurp("$base.$name"));
    my $actual = normalize($name eq "err" ? $err : slurp("$work/$name"));
    next if $expected eq $actual;
    $differs |= $bit;
    for (["expected.$name", $expected], ["actual.$name", $actual]) {
      open(my $f, ">", "$work/$_->[0]") or die "$work/$_->[0]: $!\n";
      print $f $_->[1];
      close $f;
    }
  }
  exit $differs;
' "$work" "$base"
compared=$?
if ((compared == 4)); then
  exit 1
fi
if ((compared > 4)); then
  echo "cannot compare the outputs" >&2
  exit 1
fi

failed=0
if ((status != 0)); then
  echo "exit code $status, expected 0" >&2
  failed=1
fi
if ((compared & 1)); then
  diff -u --label expected --label actual "$work/expected.out" "$work/actual.out"
  echo "stdout differs from $base.out" >&2
  failed=1
fi
if [[ -f "$base.err" ]]; then
  if ((compared & 2)); then
    diff -u --label expected --label actual "$work/expected.err" "$work/actual.err"
    echo "stderr differs from $base.err" >&2
    failed=1
  fi
elif ((failed)) && [[ -s "$work/err" ]]; then
  # Without an .err file stderr is not compared, but show it to help a failing case.
  echo "--- stderr:" >&2
  cat "$work/err" >&2
fi
exit $failed
