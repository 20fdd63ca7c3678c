#!/usr/bin/env bash
# Builds and runs the connect bench: our dial (host key check against a
# known_hosts file, password or key authentication) and close vs
# "ssh -o BatchMode=yes host true", median of 15 runs (or the count given).
# Target: kelvor/ssh time at most 1.2. Needs root (the sshd fixture creates a
# user); uses sshpass (installed by scripts/setup.sh) for ssh's password
# figure where it is installed.
set -euo pipefail
exec "$(dirname "$0")/ssh_bench_run.sh" ssh_connect_bench "${1:-15}"
