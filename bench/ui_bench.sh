#!/usr/bin/env bash
# The page's benchmarks in headless Chromium (bench/ui_bench.mjs): terminal
# output against a bare xterm.js, page start to the host list, keystroke to
# echo. Builds nothing: give the binary (default $KELVORSSH_BIN, else
# build/kelvorssh); its embedded page is what is measured. The terminals run
# over SSH to the throw-away sshd on loopback (needs root), or pass --local
# for the built-in local host's shell.
#   bench/ui_bench.sh [BINARY] [--local] [--size-mib N] [--loads N] [--keys N] [--runs N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ -d "$root/frontend/node_modules/playwright-core" ] || { echo "ui_bench: run npm ci in frontend/ first" >&2; exit 1; }
exec node "$root/bench/ui_bench.mjs" "$@"
