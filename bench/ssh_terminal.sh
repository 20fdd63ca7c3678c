#!/usr/bin/env bash
# Builds and runs the terminal-throughput bench: "cat" of a UTF-8 text file
# (256 MiB unless a size in MiB is given) in our pty session, counted in the
# channel callback after the app's UTF-8 decoder, vs "ssh -tt host cat FILE"
# to /dev/null, against a throw-away sshd on loopback. Target: ratio >= 0.9.
# Needs root (the sshd fixture creates a user). BENCH_RUNS: runs per side (3).
set -euo pipefail
exec "$(dirname "$0")/ssh_bench_run.sh" ssh_terminal_bench "${1:-256}"
