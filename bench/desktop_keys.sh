#!/usr/bin/env bash
# Menu accelerators during a flood of terminal output, under a private Xvfb.
# A local terminal in the window prints SIZE MiB of text (cat of a file of
# printable lines) while Control+B (Toggle Hosts Panel) is pressed again and
# again; for each press the time from the key reaching the X server to the
# "menu:toggle-sidebar" event reaching the page (its event hand-over,
# window.__kelvorEmit) is taken, and also to the back end's emit of it.
# Prints median and 99th percentile with the page idle and during the flood.
# usage: bench/desktop_keys.sh [path/to/kelvorssh] [SIZE_MIB]
# KEY=t EVENT=menu:new-tab measure another accelerator (one the page ignores);
# GPU=1 (or 0) draws the page with (without) hardware acceleration whatever
# the machine has (the window uses it only where there is a GPU).
# The page is driven by the kelvorssh_hooks program built beside kelvorssh
# (tests/shell/CMakeLists.txt), which this script builds when needed.
set -euo pipefail
bin=${1:-build/kelvorssh}
size=${2:-100}
key=${KEY:-b}
event=${EVENT:-menu:toggle-sidebar}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xvfb.sh"
[ -x "$bin" ] || { echo "desktop_keys: no program at $bin (build it first)" >&2; exit 1; }
build=$(cd "$(dirname "$bin")" && pwd)
cmake --build "$build" --target kelvorssh_hooks desktop_keys >/dev/null
hooks=$build/kelvorssh_hooks
keys=$build/bench/desktop_keys

work=$(mktemp -d)
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  stop_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb "$work"

# Printable lines of 118 characters (base64), SIZE MiB in all.
head -c "$((size * 1024 * 1024 / 4 * 3 / 119 * 118))" /dev/urandom | base64 -w 118 >"$work/flood.txt"
idle=20  # presses with the page idle, before the flood
{ echo "const BENCH = { command: 'cat $work/flood.txt', after: $idle };"; cat "$here/desktop_page.js"; } >"$work/page.js"

mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
report=$work/report.txt
: >"$report"
env -i PATH=/usr/bin:/bin HOME="$work/home" USER="${USER:-bench}" SHELL=/bin/sh XDG_CONFIG_HOME="$work/config" \
  XDG_RUNTIME_DIR="$work/runtime" DISPLAY="$display" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 \
  KELVORSSH_TEST_SCRIPT="$work/page.js" KELVORSSH_TEST_REPORT="$report" KELVORSSH_TEST_GPU="${GPU:-}" \
  "$hooks" >/dev/null 2>"$work/stderr" &
app_pid=$!

wait_for() {  # pattern timeout_s
  wait_line "$report" "$1" "$2" "$app_pid" && return 0
  echo "desktop_keys: no \"$1\" from the page" >&2
  cat "$report" "$work/stderr" >&2
  exit 1
}

# Latencies in ms of press N to the Nth line "<who> menu:toggle-sidebar T",
# for the presses numbered from to to.
latencies() {  # presses who from to
  awk -v who="$2" -v from="$3" -v to="$4" -v event="$event" '
    FNR == NR { press[$2] = $3; next }
    $1 == who && $2 == event { n++; if (n >= from && n <= to && (n in press)) printf "%.1f\n", $3 - press[n] }
  ' "$1" "$report"
}
summary() {  # label file_of_latencies presses
  sort -n "$2" | awk -v label="$1" -v presses="$3" '
    { v[NR] = $1 }
    END {
      if (NR == 0) { printf "%s: no events\n", label; exit }
      p99 = int(NR * 0.99); if (p99 < NR * 0.99) p99++; if (p99 < 1) p99 = 1
      med = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%s: median %.1f ms, p99 %.1f ms, max %.1f ms over %d presses (%d pressed)\n", label, med, v[p99], v[NR], NR, presses
    }'
}

wait_for '^terminal ' 120
# Idle first: the same presses with nothing else going on.
DISPLAY="$display" "$keys" KelvorSSH "$key" "$idle" 100 >"$work/idle.txt"

# Then the flood; the presses go on until the page has seen all of it.
: >"$work/flood-presses.txt"
wait_for '^flood started' 60
DISPLAY="$display" "$keys" KelvorSSH "$key" 100000 150 "$work/stop" >"$work/flood-presses.txt" &
keys_pid=$!
wait_for '^flood done' 1800
wait_for '^flood shown' 1800
touch "$work/stop"
wait "$keys_pid"
# Until the page has seen every press (or 10 s have passed: some were lost).
pressed=$(( idle + $(wc -l <"$work/flood-presses.txt") ))
awk -v n="$pressed" -v event="$event" '$1 == "page" && $2 == event && ++seen >= n { exit }' \
  < <(timeout 10 tail -n +1 -F --pid="$app_pid" "$report" 2>/dev/null) || true

# Presses are numbered from 1 in each file; the events of the flood come after the idle ones.
awk '{ $2 = $2 + '"$idle"'; print }' "$work/flood-presses.txt" >"$work/flood-numbered.txt"
cat "$work/idle.txt" "$work/flood-numbered.txt" >"$work/all-presses.txt"
latencies "$work/all-presses.txt" page 1 "$idle" >"$work/idle-page.txt"
latencies "$work/all-presses.txt" backend 1 "$idle" >"$work/idle-backend.txt"
latencies "$work/all-presses.txt" page "$((idle + 1))" "$pressed" >"$work/flood-page.txt"
latencies "$work/all-presses.txt" backend "$((idle + 1))" "$pressed" >"$work/flood-backend.txt"
flooded=$(wc -l <"$work/flood-presses.txt")

read -r _ _ started < <(grep '^flood started' "$report")
read -r _ _ ended chars batches largest < <(grep '^flood done' "$report")
read -r _ _ shown < <(grep '^flood shown' "$report")
awk -v s="$started" -v e="$ended" -v w="$shown" -v c="$chars" -v b="$batches" -v l="$largest" 'BEGIN {
  printf "flood: %.1f MiB reached the page in %.1f s (%.1f MiB/s), in %d hand-overs, the largest %.2f MiB;\n",
    c / 1048576, (e - s) / 1000, c / 1048576 / ((e - s) / 1000), b, l / 1048576
  printf "       the terminal showed its end %.1f s after the start\n", (w - s) / 1000 }'
summary "idle, key to back end" "$work/idle-backend.txt" "$idle"
summary "idle, key to page    " "$work/idle-page.txt" "$idle"
summary "flood, key to back end" "$work/flood-backend.txt" "$flooded"
summary "flood, key to page    " "$work/flood-page.txt" "$flooded"
