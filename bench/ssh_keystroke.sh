#!/usr/bin/env bash
# Builds and runs the responsiveness bench: keystroke-to-echo round trips in a
# terminal while a 1 GiB (or the size in MiB given) exec "cat" streams on the
# same connection; median and p99 of 300 keystrokes (or the count given), ours
# and OpenSSH's (both sessions over one "ssh -M" master). Target: p99 < 50 ms.
# Needs root (the sshd fixture creates a user).
set -euo pipefail
exec "$(dirname "$0")/ssh_bench_run.sh" ssh_keystroke_bench "${1:-1024}" "${2:-300}"
