#!/usr/bin/env bash
# Builds and runs the SFTP-over-SSH bench: our client on our SSH engine vs
# OpenSSH's sftp, both against the fixture's throw-away sshd on loopback, in
# one run: 1 GiB download and upload (defaults, and aes256-gcm@openssh.com on
# both; MB/s as median (min–max) of alternated runs, ratio run by run),
# small-file transfers, a 10,000-file listing, keystroke echo during
# transfers, and the memory growth of a 1 GiB transfer. Needs root (the sshd
# fixture creates a user). Arguments go to the program, e.g.
#   bench/sftp_ssh.sh --mib 256 --reps 5 --only throughput,list
# (--mib size, --reps runs per side (3), --files, --keys, --second-mib,
# --only throughput,small,list,interactive,memory). BENCH_NO_BUILD=1 uses
# what is built.
set -euo pipefail
. "$(dirname "$0")/bench_lib.sh"
bench_build sftp_ssh_bench
echo "uptime: $(uptime)"
"$bench_build_dir/tests/sftp/sftp_ssh_bench" "$@"
