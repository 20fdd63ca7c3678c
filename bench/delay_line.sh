#!/usr/bin/env bash
# Ours against OpenSSH through a delay line (bench/delay_line.h): SFTP down
# and up, exec cat, a local forward and keystroke echo during a download, at
# 20 and 100 ms round trips, with no rate limit and at 100 Mbit/s; then the
# same on loopback, and the peak memory growth of a 1 GiB transfer. Runs
# alternate between the two clients; each line gives the median and the
# min–max of the runs and the ratio ours ÷ OpenSSH. Needs root (the sshd
# fixture makes a user) and a build (make build). Pinned to CPUS
# (default 11-14) on a shared machine. Arguments go to the program, e.g.
#   bench/delay_line.sh --rtt 20 --rate 0 --only sftp --runs 5
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BUILD:-$root/build}/tests/sftp/delay_bench
pin=(taskset -c "${CPUS:-11-14}")
echo "uptime: $(uptime)"
if [ $# -gt 0 ]; then exec "${pin[@]}" "$bin" "$@" 2>/dev/null; fi
"${pin[@]}" "$bin" --rtt 20,100 --rate 0 2>/dev/null
"${pin[@]}" "$bin" --rtt 20,100 --rate 100 --only sftp,cat,forward 2>/dev/null
"${pin[@]}" "$bin" --rtt 40 --rate 100 --only echo 2>/dev/null
"${pin[@]}" "$bin" --rtt 0 --rate 0 --only sftp,cat,forward 2>/dev/null
"${pin[@]}" "$bin" --memory 1024 2>/dev/null
