#!/usr/bin/env bash
# What the debugger hooks cost a program that sets no breakpoint: every program of
# bench/scripts/ run by the release qx_dbg with the hooks built in and by one built
# without them, side by side.
#   bench/hook_cost.sh [NAME ...]     (default: every bench/scripts/*.qx)
# Prints per program the instruction counts (callgrind, stable on a noisy machine)
# and the minimum wall time over RUNS interleaved runs (default 7), with the ratios
# hooks / no hooks. Environment: QX_DBG and QX_DBG_NOHOOKS name the two programs
# (default build/qx_dbg and build-nohooks/qx_dbg, built in Release when missing).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
scripts="$root/bench/scripts"
runs=${RUNS:-7}

if ! command -v valgrind >/dev/null; then
  sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends valgrind </dev/null
fi

with=${QX_DBG:-$root/build/qx_dbg}
without=${QX_DBG_NOHOOKS:-$root/build-nohooks/qx_dbg}
if [[ ! -x "$with" ]]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build" -j"$(nproc)" --target qx_dbg
fi
if [[ ! -x "$without" ]]; then
  # The flags come after the targets' own definitions, so this takes the hooks out.
  cmake -S "$root" -B "$root/build-nohooks" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-UQX_DEBUGGER_HOOKS \
    -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/build-nohooks" -j"$(nproc)" --target qx_dbg
fi

if (($#)); then names=("$@"); else
  names=()
  for f in "$scripts"/*.qx; do names+=("$(basename "$f" .qx)"); done
fi

instructions() {
  printf 'run\nquit\n' | valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" -s "$2" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
wall_ns() {
  local start end
  start=$(date +%s%N)
  printf 'run\nquit\n' | "$1" -s "$2" >/dev/null
  end=$(date +%s%N)
  echo $((end - start))
}

printf '%-11s %15s %15s %7s %10s %10s %7s\n' program "Ir hooks" "Ir none" ratio "ms hooks" "ms none" ratio
for name in "${names[@]}"; do
  script="$scripts/$name.qx"
  ia=$(instructions "$with" "$script")
  ib=$(instructions "$without" "$script")
  best_a=0 best_b=0
  for ((i = 0; i < runs; i++)); do
    a=$(wall_ns "$with" "$script")
    b=$(wall_ns "$without" "$script")
    ((best_a == 0 || a < best_a)) && best_a=$a
    ((best_b == 0 || b < best_b)) && best_b=$b
  done
  awk -v n="$name" -v ia="$ia" -v ib="$ib" -v a="$best_a" -v b="$best_b" \
    'BEGIN { printf "%-11s %15.0f %15.0f %7.4f %10.1f %10.1f %7.4f\n", n, ia, ib, ia / ib, a / 1e6, b / 1e6, a / b }'
done
