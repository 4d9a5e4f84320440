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
# Every program started costs tens of milliseconds here: the paths are cut with the
# shell's own expansions, one perl normalizes and compares, diff only shows a difference.

dbg=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -a status
run() {
  local mode=$1 script=$2 dir=. name=$2
  if [[ $script == */* ]]; then
    dir=${script%/*}
    name=${script##*/}
  fi
  (cd "$dir" &&
    QX_TEST_NAMES_BY_LOOKUP="$mode" QX_TEST_TREE_WALK="$mode" exec timeout "${QX_NAME_MODES_BUDGET:-8}" "$dbg" -s "$name" <<<$'run\nquit' \
      >"$work/out.$mode" 2>"$work/err.$mode")
  status[$mode]=$?
}

failed=0
compared=0
for script in "$@"; do
  run 0 "$script"
  if ((status[0] == 124)); then
    echo "$script: skipped, a run takes longer than ${QX_NAME_MODES_BUDGET:-8} s" >&2
    continue
  fi
  run 1 "$script"
  compared=$((compared + 1))
  # Exit code 8: a sanitizer report. Otherwise bits 1, 2, 4: status, stdout, stderr differ.
  # Where the stack runs out moves with where the stack starts (address space layout,
  # environment size): that line is no property of either way.
  perl -e '
    my ($work, @status) = @ARGV;
    my %text;
    for my $file (map { ("out.$_", "err.$_") } 0, 1) {
      open(my $f, "<", "$work/$file") or die "$work/$file: $!\n";
      local $/;
      my $t = <$f> // "";
      close $f;
      $t =~ s/up to [0-9]+ms/up to Nms/g;
      $t =~ s/line [0-9]+(: Runtime Error: Stack overflow\.)/line N$1/g;
      $text{$file} = $t;
    }
    exit 8 if "$text{q(err.0)}$text{q(err.1)}" =~ /ERROR: (Address|Leak)Sanitizer|: runtime error: /;
    my $differs = 0;
    $differs |= 1 if $status[0] ne $status[1];
    $differs |= 2 if $text{"out.0"} ne $text{"out.1"};
    $differs |= 4 if $text{"err.0"} ne $text{"err.1"};
    if ($differs) {
      $text{"status.$_"} = "$status[$_]\n" for 0, 1;
      for my $file (keys %text) {
        open(my $f, ">", "$work/$file") or die "$work/$file: $!\n";
        print $f $text{$file};
        close $f;
      }
    }
    exit $differs;
  ' "$work" "${status[0]}" "${status[1]}"
  result=$?
  if ((result == 8)); then
    echo "$script: sanitizer report" >&2
    cat "$work/err.0" "$work/err.1" >&2
    failed=1
    continue
  fi
  if ((result > 8)); then
    echo "$script: cannot compare the outputs" >&2
    failed=1
    continue
  fi
  bit=1
  for part in status out err; do
    if ((result & bit)); then
      diff -u --label normal --label reference "$work/$part.0" "$work/$part.1" >&2
      echo "$script: $part differs between the normal and the reference path" >&2
      failed=1
    fi
    bit=$((bit * 2))
  done
done
if ((failed == 0 && compared == 0)); then exit 77; fi
exit $failed
