#!/usr/bin/env bash
# One large file moved over 1, 2 and 3 SSH connections to the same host (same
# key), each connection taking its own byte ranges, against OpenSSH's sftp on
# the same file; also the engine's own parallel channels on one connection.
# Download and upload, every result checked byte for byte, MB/s as median
# (min–max) of alternated runs and the ratio to OpenSSH's run by run. Needs
# root (the sshd fixture makes a user) and a build (make build). Pinned to
# CPUS (default 11-14) on a shared machine; CPUS= (empty) runs unpinned.
# Env (defaults):
#   BENCH_MIB=1024          file size in MiB
#   BENCH_RUNS=3            runs of each row
#   BENCH_CONNECTIONS=1,2,3 connection counts
#   BENCH_DIRECTION=down,up
#   BENCH_RTT=0             0: loopback; else the delay line's round trip, ms
#   BENCH_RATE=0            the delay line's cap, Mbit/s (0: none)
#   BENCH_CIPHER=           forced on both sides (empty: each side's default)
# Arguments go to the program as they are, e.g.
#   bench/sftp_connections.sh --mib 256 --rtt 20 --direction down
set -euo pipefail
. "$(dirname "$0")/bench_lib.sh"
bin=$bench_build_dir/tests/sftp/sftp_connections_bench
[ -x "$bin" ] || { echo "build first (make build): no $bin" >&2; exit 1; }
pin=()
[ -n "${CPUS-11-14}" ] && pin=(taskset -c "${CPUS-11-14}")
args=(--mib "${BENCH_MIB:-1024}" --runs "${BENCH_RUNS:-3}" --connections "${BENCH_CONNECTIONS:-1,2,3}"
      --direction "${BENCH_DIRECTION:-down,up}" --rtt "${BENCH_RTT:-0}" --rate "${BENCH_RATE:-0}")
[ -n "${BENCH_CIPHER:-}" ] && args+=(--cipher "$BENCH_CIPHER")
echo "uptime: $(uptime)"
# The engine logs each connection on stderr; the figures are on stdout.
"${pin[@]}" "$bin" "${args[@]}" "$@" 2> >(grep -v '^[0-9/]* [0-9:]* \[ssh\]' >&2)
