#!/usr/bin/env bash
# Builds one SSH bench program (tests/ssh/CMakeLists.txt) and runs it with the
# arguments given. BUILD names the build folder (build), JOBS the parallel
# jobs; BENCH_NO_BUILD=1 runs what is built already. BENCH_RUNS sets the runs
# per side where the program takes it.
set -euo pipefail
. "$(dirname "$0")/bench_lib.sh"
target=$1
shift
bench_build "$target"
# The engine logs each connection on stderr; the figures are on stdout.
"$bench_build_dir/tests/ssh/$target" "$@" 2> >(grep -v '^[0-9/]* [0-9:]* \[ssh\]' >&2)
