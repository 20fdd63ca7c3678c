#!/usr/bin/env bash
# Builds and runs the exec-throughput bench: "cat" of a file (1 GiB unless a
# size in MiB is given) through our exec channel vs OpenSSH's ssh, against a
# throw-away sshd on loopback; each side's default cipher, then the same
# cipher forced on both. Target: ratio >= 0.9. Needs root (the sshd fixture
# creates a user). BENCH_RUNS sets the runs per side (3); BENCH_NO_BUILD=1 uses what is built.
set -euo pipefail
exec "$(dirname "$0")/ssh_bench_run.sh" ssh_exec_bench "${1:-1024}"
