#!/usr/bin/env bash
# Time from starting the desktop window to its page being ready (the page
# sets data-ready on its body once it shows its first data and the window
# logs "[shell] page ready"), under a private Xvfb, with fresh user folders
# each run. Prints each run with the window's own account of where the time
# went, the median (min–max), and as a floor the same time for a plain
# WebKitGTK 4.1 window loading about:blank (bench/desktop_blank.c) in the
# same runs, alternating with ours.
# usage: bench/desktop_start.sh [path/to/kelvorssh] [runs]   (build/kelvorssh, 5)
# BENCH_NO_BUILD=1: desktop_blank is not built (used when it is there).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"
. "$here/bench_lib.sh"
bin=${1:-build/kelvorssh}
runs=${2:-5}
[ -x "$bin" ] || { echo "desktop_start: no program at $bin (build it first)" >&2; exit 1; }
bin=$(realpath "$bin")
build=$(dirname "$bin")
blank=
if [ "${BENCH_NO_BUILD:-0}" = 1 ] || cmake --build "$build" --target desktop_blank >/dev/null 2>&1; then
  [ -x "$build/bench/desktop_blank" ] && blank=$build/bench/desktop_blank
fi

work=$(mktemp -d)
cleanup() {
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work"

# Starts a program with fresh folders and prints the milliseconds until pattern shows in its output.
timed() {  # dir pattern program
  local dir=$1 pattern=$2 prog=$3
  mkdir -p "$dir/home" "$dir/config" "$dir/runtime"
  chmod 700 "$dir/runtime"
  local start pid seen=
  : >"$dir/out"
  start=$(date +%s%N)
  env -i PATH=/usr/bin:/bin HOME="$dir/home" USER="${USER:-bench}" XDG_CONFIG_HOME="$dir/config" \
    XDG_RUNTIME_DIR="$dir/runtime" DISPLAY="$display" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
    "$prog" >"$dir/out" 2>&1 &
  pid=$!
  if wait_line "$dir/out" "$pattern" 60 "$pid"; then seen=$(date +%s%N); fi
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$seen" ] || { echo "desktop_start: $prog did not get ready" >&2; cat "$dir/out" >&2; exit 1; }
  echo $(( (seen - start) / 1000000 ))
}

times=() floor=()
for run in $(seq 1 "$runs"); do
  # Alternated: ours first in odd runs, the plain window first in even ones.
  if [ -n "$blank" ] && [ $((run % 2)) = 0 ]; then b=$(timed "$work/blank$run" '^loaded' "$blank"); fi
  ms=$(timed "$work/run$run" '\[shell\] page ready' "$bin")
  times+=("$ms")
  # The window's own account: "page ready N ms after start (mark ms, ...)".
  account=$(grep -o 'page ready [0-9]* ms after start.*' "$work/run$run/out" | head -n1)
  line="run $run: ${ms} ms"
  if [ -n "$blank" ]; then
    [ $((run % 2)) = 1 ] && b=$(timed "$work/blank$run" '^loaded' "$blank")
    floor+=("$b")
    line+=" (about:blank window: ${b} ms)"
  fi
  echo "$line"
  echo "       ${account#page ready }"
done
echo "desktop start to page ready: $(bench_spread %.0f "${times[@]}") ms, median (min–max) of ${runs} runs"
if [ -n "$blank" ]; then
  echo "plain WebKitGTK window to about:blank loaded: $(bench_spread %.0f "${floor[@]}") ms (the floor on this machine)"
  # shellcheck disable=SC2046
  echo "ratio KelvorSSH ÷ about:blank start time, run by run: $(bench_spread %.2f $(bench_ratios "${times[*]}" "${floor[*]}"))"
fi
