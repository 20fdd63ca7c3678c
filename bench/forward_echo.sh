#!/usr/bin/env bash
# Builds and runs the many-connections bench: 200 concurrent connections, each
# echoing 1 MiB through one of our forwards to a loopback echo server, vs the
# same through OpenSSH, against a throw-away sshd on loopback. Every
# connection's answer is checked (length and checksum); a damaged one fails
# the bench. Prints wall times and ratios (ssh's time / ours).
# Usage: forward_echo.sh [local|remote|both] [connections] [KiB each]
# (defaults: both, 200, 1024). Needs root (the sshd fixture creates a user).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
mode=${1:-both}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target forward_echo_bench >/dev/null
kinds=$mode
[ "$mode" = both ] && kinds="local remote"
for kind in $kinds; do
  "$build/tests/forward/forward_echo_bench" "$kind" "${2:-200}" "${3:-1024}"
done
