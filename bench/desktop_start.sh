#!/usr/bin/env bash
# Time from starting the desktop window to "[shell] page loaded", under a
# private Xvfb, with fresh user folders each run. Prints each run and the median.
# usage: bench/desktop_start.sh [path/to/kelvorssh] [runs]
set -euo pipefail
bin=${1:-build/kelvorssh}
runs=${2:-5}
[ -x "$bin" ] || { echo "desktop_start: no program at $bin (build it first)" >&2; exit 1; }
bin=$(realpath "$bin")

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the given descriptor.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 500); do [ -s "$work/display" ] && break; sleep 0.02; done
[ -s "$work/display" ] || { echo "desktop_start: Xvfb did not start" >&2; exit 1; }
display=":$(head -n1 "$work/display")"

times=()
for run in $(seq 1 "$runs"); do
  dir="$work/run$run"
  mkdir -p "$dir/home" "$dir/config" "$dir/runtime"
  chmod 700 "$dir/runtime"
  start=$(date +%s%N)
  env -i PATH=/usr/bin:/bin HOME="$dir/home" USER="${USER:-bench}" XDG_CONFIG_HOME="$dir/config" \
    XDG_RUNTIME_DIR="$dir/runtime" DISPLAY="$display" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
    "$bin" >/dev/null 2>"$dir/stderr" &
  pid=$!
  loaded=
  for _ in $(seq 1 6000); do
    if grep -q '\[shell\] page loaded' "$dir/stderr"; then loaded=$(date +%s%N); break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$loaded" ] || { echo "desktop_start: run $run: the page did not load" >&2; cat "$dir/stderr" >&2; exit 1; }
  ms=$(( (loaded - start) / 1000000 ))
  times+=("$ms")
  echo "run $run: ${ms} ms"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2)}')
echo "desktop start to page loaded: median ${median} ms over ${runs} runs"
