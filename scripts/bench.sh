#!/usr/bin/env bash
# Runs every benchmark in bench/; each prints its figures and its ratio against
# OpenSSH measured in the same run. SIZE_MIB sets the transfer size (1024).
set -uo pipefail
cd "$(dirname "$0")/.."
size=${SIZE_MIB:-1024}
status=0
run() {
  echo "== $*"
  "$@" || { echo "bench failed: $*"; status=1; }
}
run bench/ssh_exec.sh "$size"
run bench/forward_local.sh "$size"
run bench/sftp_pipe.sh
run bench/desktop_start.sh build/kelvorssh 5
exit $status
