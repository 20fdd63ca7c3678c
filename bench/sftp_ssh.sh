#!/usr/bin/env bash
# Builds and runs the SFTP-over-SSH bench: our client on our SSH engine vs
# OpenSSH's sftp, both against the fixture's throw-away sshd on loopback, in
# one run: 1 GiB download and upload (defaults, and aes256-gcm@openssh.com on
# both), small-file transfers, a 10,000-file listing, keystroke echo during
# transfers, and the memory growth of a 1 GiB transfer. Needs root (the sshd
# fixture creates a user). Arguments go to the program, e.g.
#   bench/sftp_ssh.sh --mib 256 --only throughput,list
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target sftp_ssh_bench >/dev/null
echo "uptime: $(uptime)"
"$build/tests/sftp/sftp_ssh_bench" "$@"
