#!/bin/sh
# Throughput of our SFTP client against OpenSSH's sftp, both talking to a local
# sftp-server over a pipe (no SSH, no network): the cost of the client itself.
# Usage: bench/sftp_pipe.sh [MiB] [build dir]
set -eu
MIB=${1:-256}
BUILD=${2:-build}
cd "$(dirname "$0")/.."
cmake --build "$BUILD" --target sftp_bench -j 2 >/dev/null
WORK=$(mktemp -d /tmp/kelvor-sftp-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

"$BUILD/tests/sftp/sftp_bench" "$MIB" "$WORK/ours" | tee "$WORK/ours.txt"

mkdir -p "$WORK/openssh"
head -c $((MIB * 1048576)) /dev/urandom > "$WORK/openssh/src.bin"
printf 'put %s %s\n' "$WORK/openssh/src.bin" "$WORK/openssh/remote.bin" > "$WORK/put.batch"
printf 'get %s %s\n' "$WORK/openssh/remote.bin" "$WORK/openssh/back.bin" > "$WORK/get.batch"
rate() { awk -v b=$((MIB * 1048576)) -v s="$1" 'BEGIN { printf "%.0f", b / 1e6 / s }'; }
t0=$(date +%s.%N); sftp -q -D /usr/lib/openssh/sftp-server -b "$WORK/put.batch" >/dev/null; t1=$(date +%s.%N)
sftp -q -D /usr/lib/openssh/sftp-server -b "$WORK/get.batch" >/dev/null; t2=$(date +%s.%N)
up=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
down=$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')
echo "OpenSSH sftp, $MIB MiB (defaults: 255 KiB x 64 requests, from the server's limits): upload $(rate "$up") MB/s, download $(rate "$down") MB/s"
ours_up=$(sed -n 's/.*: upload \([0-9]*\) MB\/s.*/\1/p' "$WORK/ours.txt" | head -1)
ours_down=$(sed -n 's/.*, download \([0-9]*\) MB\/s.*/\1/p' "$WORK/ours.txt" | head -1)
awk -v ou="$ours_up" -v od="$ours_down" -v tu="$(rate "$up")" -v td="$(rate "$down")" \
  'BEGIN { printf "ratio kelvor/OpenSSH over a pipe: upload %.2f, download %.2f\n", ou / tu, od / td }'
