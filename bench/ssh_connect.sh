#!/usr/bin/env bash
# Builds and runs the connect bench: our dial (host key check against a
# known_hosts file), "true" on an exec channel and close, vs
# "ssh -o BatchMode=yes host true" (key authentication: the headline), and the
# same with password authentication on both (ssh through sshpass, installed by
# scripts/setup.sh). Also our dial and close without a command. Median and
# min–max of 15 runs (or the count given), all cases alternating.
# Target: kelvor/ssh time at most 1.2. Needs root (the sshd fixture creates a
# user). Usage: bench/ssh_connect.sh [runs]
set -euo pipefail
exec "$(dirname "$0")/ssh_bench_run.sh" ssh_connect_bench "${1:-15}"
