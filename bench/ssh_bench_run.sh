#!/usr/bin/env bash
# Builds one SSH bench program (tests/ssh/CMakeLists.txt) and runs it with the
# arguments given. BUILD names the build folder (build), JOBS the parallel jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
target=$1
shift
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target "$target" >/dev/null
# The engine logs each connection on stderr; the figures are on stdout.
"$build/tests/ssh/$target" "$@" 2> >(grep -v '^[0-9/]* [0-9:]* \[ssh\]' >&2)
