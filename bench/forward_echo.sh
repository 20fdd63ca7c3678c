#!/usr/bin/env bash
# Builds and runs the many-connections bench: 200 concurrent connections, each
# echoing 1 MiB through one of our forwards to a loopback echo server, vs the
# same through OpenSSH, against a throw-away sshd on loopback. Every
# connection's answer is checked (length and checksum); a damaged one fails
# the bench. Prints wall times as median (min–max) of alternated runs and the
# ratios (ssh's time / ours, run by run).
# Usage: forward_echo.sh [local|remote|both] [connections] [KiB each]
# (defaults: both, 200, 1024). Needs root (the sshd fixture creates a user).
# Env: BENCH_RUNS runs per forward (3); BENCH_NO_BUILD=1 uses what is built;
#      FORWARD_BENCH_ONLY=kelvor|ssh one forward alone (profiling).
set -euo pipefail
. "$(dirname "$0")/bench_lib.sh"
mode=${1:-both}
bench_build forward_echo_bench
kinds=$mode
[ "$mode" = both ] && kinds="local remote"
for kind in $kinds; do
  "$bench_build_dir/tests/forward/forward_echo_bench" "$kind" "${2:-200}" "${3:-1024}"
done
