#!/usr/bin/env bash
# Runs every benchmark in bench/; each prints its figures and its ratio against
# OpenSSH (or its named baseline) measured in the same run. SIZE_MIB sets the
# transfer size of the SSH, forward and SFTP benches (1024). Needs root (the
# throw-away sshd creates a test user) and a built program in build/.
# BENCH_RUNS sets the runs of each side; bench/README.md lists every bench.
set -uo pipefail
cd "$(dirname "$0")/.."
size=${SIZE_MIB:-1024}
bin=${KELVORSSH_BIN:-build/kelvorssh}
status=0
run() {
  echo "== $*"
  "$@" || { echo "bench failed: $*"; status=1; }
}
run bench/ssh_exec.sh "$size"
run bench/ssh_terminal.sh 256
run bench/ssh_keystroke.sh "$size"
run bench/ssh_connect.sh
run bench/forward_local.sh "$size"
run bench/forward_remote.sh "$size"
run bench/forward_echo.sh
run bench/sftp_pipe.sh
run bench/sftp_ssh.sh --mib "$size"
run env BENCH_MIB="$size" bench/sftp_connections.sh
run bench/desktop_start.sh "$bin" 5
run bench/desktop_memory.sh "$bin"
run bench/desktop_keys.sh "$bin"
run bench/ui_bench.sh "$bin"
exit $status
