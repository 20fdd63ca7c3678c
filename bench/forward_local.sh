#!/usr/bin/env bash
# Builds and runs the local-forward bench: 1 GiB (or the size in MiB given)
# through one of our local forwards vs OpenSSH's "ssh -N -L", against a
# throw-away sshd on loopback; pushed into the forward (to a sink that counts)
# and read out of it (from a source), byte counts checked; each side's
# default cipher and aes256-gcm@openssh.com on both. Median (min–max) of
# alternated runs. Target: ratio >= 0.9. Needs root (the sshd fixture creates
# a user).
# Usage: bench/forward_local.sh [MiB] [push|read|both]   (1024 both)
# Env: BENCH_RUNS runs per forward (3); BENCH_NO_BUILD=1 uses what is built;
#      FORWARD_BENCH_ONLY=kelvor|ssh one forward alone (profiling).
set -euo pipefail
. "$(dirname "$0")/bench_lib.sh"
bench_build forward_local_bench
"$bench_build_dir/tests/forward/forward_local_bench" "${1:-1024}" "${2:-both}"
