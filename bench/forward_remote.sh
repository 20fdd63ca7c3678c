#!/usr/bin/env bash
# Builds and runs the remote-forward bench: 1 GiB (or the size in MiB given)
# through the server's port of one of our remote forwards, carried back to a
# loopback service here, vs the same through OpenSSH's "ssh -N -R", against a
# throw-away sshd on loopback; pushed in (to a sink that counts) and read out
# (from a source), byte counts checked; each side's default cipher and
# aes256-gcm@openssh.com on both. Median (min–max) of alternated runs.
# Target: ratio >= 0.8. Needs root (the sshd fixture creates a user). The
# engine's log goes to stderr.
# Usage: bench/forward_remote.sh [MiB] [push|read|both]   (1024 both)
# Env: BENCH_RUNS runs per forward (3); BENCH_NO_BUILD=1 uses what is built;
#      FORWARD_BENCH_ONLY=kelvor|ssh one forward alone (profiling).
set -euo pipefail
. "$(dirname "$0")/bench_lib.sh"
bench_build forward_remote_bench
"$bench_build_dir/tests/forward/forward_remote_bench" "${1:-1024}" "${2:-both}"
