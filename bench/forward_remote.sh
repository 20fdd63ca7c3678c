#!/usr/bin/env bash
# Builds and runs the remote-forward bench: 1 GiB (or the size in MiB given)
# pushed into the server's port of one of our remote forwards, carried back
# to a loopback sink here, vs the same through OpenSSH's "ssh -N -R", against
# a throw-away sshd on loopback. Target: ratio >= 0.8. Needs root (the sshd
# fixture creates a user). The engine's log goes to stderr.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target forward_remote_bench >/dev/null
"$build/tests/forward/forward_remote_bench" "${1:-1024}"
