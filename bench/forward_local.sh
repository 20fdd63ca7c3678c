#!/usr/bin/env bash
# Builds and runs the local-forward bench: 1 GiB (or the size in MiB given)
# pushed through one of our local forwards to a loopback sink vs the same
# through OpenSSH's "ssh -N -L", against a throw-away sshd on loopback.
# Target: ratio >= 0.9. Needs root (the sshd fixture creates a user).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target forward_local_bench >/dev/null
"$build/tests/forward/forward_local_bench" "${1:-1024}"
