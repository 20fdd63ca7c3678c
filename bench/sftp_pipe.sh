#!/usr/bin/env bash
# Throughput of our SFTP client against OpenSSH's sftp, both talking to a local
# sftp-server over a pipe (no SSH, no network): the cost of the client itself.
# One file of random bytes (256 MiB, or the size given) is uploaded and
# downloaded by each side; the runs alternate (ours first, then sftp first,
# ...), every copy is checked byte for byte, and sftp's times exclude its
# start (the median of a batch that only runs `pwd` is subtracted). Prints
# each side's MB/s and the ratio ours ÷ OpenSSH's, run by run, as median
# (min–max).
# Usage: bench/sftp_pipe.sh [MiB] [build dir]      (256, build)
# Env: BENCH_RUNS runs per side (5); BENCH_NO_BUILD=1 uses what is built;
#      SFTP_PIPE_SWEEP=1 also prints our request size and window sweep.
set -euo pipefail
MIB=${1:-256}
[ $# -ge 2 ] && export BUILD=$2
. "$(dirname "$0")/bench_lib.sh"
RUNS=${BENCH_RUNS:-5}
bench_build sftp_bench
bin=$bench_build_dir/tests/sftp/sftp_bench
server=/usr/lib/openssh/sftp-server
WORK=$(mktemp -d /tmp/kelvor-sftp-bench.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

src=$WORK/src.bin
head -c $((MIB * 1048576)) /dev/urandom >"$src"
mkdir -p "$WORK/openssh"
printf 'put %s %s\n' "$src" "$WORK/openssh/remote.bin" >"$WORK/put.batch"
printf 'get %s %s\n' "$WORK/openssh/remote.bin" "$WORK/openssh/back.bin" >"$WORK/get.batch"
printf 'pwd\n' >"$WORK/noop.batch"

now() { date +%s.%N; }
rate() { awk -v b=$((MIB * 1048576)) -v s="$1" 'BEGIN { printf "%.1f", b / 1e6 / s }'; }
# Seconds of one sftp batch over the pipe.
batch() {
  local t0 t1
  t0=$(now)
  sftp -q -D "$server" -b "$1" >/dev/null
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}
noops=()
for _ in 1 2 3; do noops+=("$(batch "$WORK/noop.batch")"); done
noop=$(bench_median "${noops[@]}")

ours_up=() ours_down=() sftp_up=() sftp_down=()
run_ours() {
  local line
  line=$("$bin" --once "$src" "$WORK/ours")
  ours_up+=("$(echo "$line" | awk '{ print $2 }')")
  ours_down+=("$(echo "$line" | awk '{ print $4 }')")
}
run_sftp() {
  local up down
  up=$(batch "$WORK/put.batch")
  down=$(batch "$WORK/get.batch")
  cmp -s "$src" "$WORK/openssh/remote.bin" && cmp -s "$src" "$WORK/openssh/back.bin" ||
    { echo "OpenSSH sftp's copies differ from the source" >&2; exit 1; }
  rm -f "$WORK/openssh/remote.bin" "$WORK/openssh/back.bin"
  sftp_up+=("$(rate "$(awk -v a="$up" -v n="$noop" 'BEGIN { print a - n }')")")
  sftp_down+=("$(rate "$(awk -v a="$down" -v n="$noop" 'BEGIN { print a - n }')")")
}
for ((i = 0; i < RUNS; i++)); do
  if ((i % 2 == 0)); then run_ours; run_sftp; else run_sftp; run_ours; fi
done

echo "SFTP over a pipe to $server, $MIB MiB of random bytes, every copy checked; median (min–max) of $RUNS alternated runs"
echo "  kelvor sftp:  upload $(bench_spread %.0f "${ours_up[@]}") MB/s, download $(bench_spread %.0f "${ours_down[@]}") MB/s"
echo "  OpenSSH sftp (defaults; its start, $(awk -v n="$noop" 'BEGIN { printf "%.3f", n }') s, subtracted):" \
  "upload $(bench_spread %.0f "${sftp_up[@]}") MB/s, download $(bench_spread %.0f "${sftp_down[@]}") MB/s"
# shellcheck disable=SC2046
echo "ratio kelvor ÷ OpenSSH throughput over a pipe: upload" \
  "$(bench_spread %.2f $(bench_ratios "${ours_up[*]}" "${sftp_up[*]}")), download" \
  "$(bench_spread %.2f $(bench_ratios "${ours_down[*]}" "${sftp_down[*]}"))"
if [ "${SFTP_PIPE_SWEEP:-0}" = 1 ]; then "$bin" "$MIB" "$WORK/sweep"; fi
