#!/usr/bin/env bash
# Builds and runs the exec-throughput bench: "cat" of a file (1 GiB unless a
# size in MiB is given) through our exec channel vs OpenSSH's ssh, against a
# throw-away sshd on loopback. Needs root (the sshd fixture creates a user).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target ssh_exec_bench >/dev/null
"$build/tests/ssh/ssh_exec_bench" "${1:-1024}"
