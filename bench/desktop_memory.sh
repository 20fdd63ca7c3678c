#!/usr/bin/env bash
# Memory of the desktop window against a plain WebKitGTK window, under a
# private Xvfb: the proportional set size (Pss, /proc/PID/smaps_rollup) of
# the program plus its WebKit processes (WebKitWebProcess,
# WebKitNetworkProcess), for KelvorSSH with its page ready and one local
# terminal open, and for bench/desktop_blank.c (a 1400x900 WebKitGTK 4.1
# window showing about:blank, WebKit's defaults) measured the same way in
# the same run, alternating which goes first. Prints each run, the median
# (min–max) of each and their ratio run by run.
# usage: bench/desktop_memory.sh [path/to/kelvorssh] [runs]   (build/kelvorssh, 3)
# SETTLE_S: seconds between ready and the measurement (5). BENCH_NO_BUILD=1:
# kelvorssh_hooks and desktop_blank are used as built.
# GPU=1 (or 0) draws KelvorSSH's page with (without) hardware acceleration
# whatever the machine has (the window uses it only where there is a GPU).
# The page is driven by the kelvorssh_hooks program built beside kelvorssh
# (tests/shell/CMakeLists.txt); this script builds it and the baseline.
set -euo pipefail
bin=${1:-build/kelvorssh}
runs=${2:-3}
settle=${SETTLE_S:-5}  # seconds between ready and the measurement
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"
. "$here/bench_lib.sh"
[ -x "$bin" ] || { echo "desktop_memory: no program at $bin (build it first)" >&2; exit 1; }
build=$(cd "$(dirname "$bin")" && pwd)
[ "${BENCH_NO_BUILD:-0}" = 1 ] || cmake --build "$build" --target kelvorssh_hooks desktop_blank >/dev/null
hooks=$build/kelvorssh_hooks
blank=$build/bench/desktop_blank

work=$(mktemp -d)
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work"
{ echo "const BENCH = { command: '' };"; cat "$here/desktop_page.js"; } >"$work/page.js"

# "name=MiB ..." of pid and its WebKit children, then the total in MiB.
pss() {
  local total=0 line=
  for p in "$1" $(pgrep -P "$1" || true); do
    local name kb
    name=$(cat "/proc/$p/comm" 2>/dev/null) || continue
    [ "$p" = "$1" ] || [[ $name == WebKit* ]] || continue
    kb=$(awk '/^Pss:/ { print $2 }' "/proc/$p/smaps_rollup" 2>/dev/null) || continue
    line+="$name=$((kb / 1024)) "
    total=$((total + kb))
  done
  echo "$line$((total / 1024))"
}

# Runs one program until its ready line appears in the file, then measures.
measure() {  # label ready_file ready_pattern program...
  local label=$1 file=$2 pattern=$3
  shift 3
  local dir=$work/$label
  rm -rf "$dir"
  mkdir -p "$dir/home" "$dir/config" "$dir/runtime"
  chmod 700 "$dir/runtime"
  : >"$file"
  env -i PATH=/usr/bin:/bin HOME="$dir/home" USER="${USER:-bench}" SHELL=/bin/sh XDG_CONFIG_HOME="$dir/config" \
    XDG_RUNTIME_DIR="$dir/runtime" DISPLAY="$display" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
    KELVORSSH_TEST_SCRIPT="$work/page.js" KELVORSSH_TEST_REPORT="$work/report.txt" KELVORSSH_TEST_GPU="${GPU:-}" \
    "$@" >"$work/stdout" 2>"$work/stderr" &
  app_pid=$!
  wait_line "$file" "$pattern" 120 "$app_pid" ||
    { echo "desktop_memory: $label did not get ready" >&2; cat "$work/stderr" >&2; exit 1; }
  sleep "$settle"
  pss "$app_pid"
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=
}

ours=() base=()
for run in $(seq 1 "$runs"); do
  # Alternated: the plain window first in odd runs, ours first in even ones.
  if [ $((run % 2)) = 1 ]; then
    b=$(measure blank "$work/stdout" '^loaded' "$blank")
    o=$(measure kelvorssh "$work/report.txt" '^terminal ' "$hooks")
  else
    o=$(measure kelvorssh "$work/report.txt" '^terminal ' "$hooks")
    b=$(measure blank "$work/stdout" '^loaded' "$blank")
  fi
  base+=("${b##* }")
  ours+=("${o##* }")
  echo "run $run: about:blank ${b% *} = ${b##* } MiB; KelvorSSH ${o% *} = ${o##* } MiB"
done
# shellcheck disable=SC2046
echo "desktop memory (Pss, program + WebKit processes), median (min–max) of $runs runs:" \
  "KelvorSSH $(bench_spread %.0f "${ours[@]}") MiB, about:blank window $(bench_spread %.0f "${base[@]}") MiB," \
  "ratio run by run $(bench_spread %.2f $(bench_ratios "${ours[*]}" "${base[*]}"))"
