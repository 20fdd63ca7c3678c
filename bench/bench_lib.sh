# Shared by the shell benches (sourced, not run): building a bench program and
# the statistics every bench prints, the same as bench/bench_stats.h for the
# C++ ones. Each figure is "median (min–max)" of its runs; a single run is
# printed alone.
#
#   bench_build TARGET...   builds the CMake targets in $BUILD (default:
#                           build/ beside bench/), JOBS jobs (2); nothing with
#                           BENCH_NO_BUILD=1 (programs built already, e.g. by
#                           make build).
#   bench_median V...       the median of the numbers
#   bench_spread FMT V...   "median (min–max)" with each number printed by the
#                           printf format FMT, e.g. %.0f
#   bench_ratios "A..." "B..."  run by run A[i] / B[i], one line

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_build_dir=${BUILD:-$bench_root/build}

bench_build() {
  [ "${BENCH_NO_BUILD:-0}" = 1 ] && return 0
  cmake -S "$bench_root" -B "$bench_build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$bench_build_dir" -j "${JOBS:-2}" --target "$@" >/dev/null
}

bench_median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

bench_spread() {
  local fmt=$1
  shift
  printf '%s\n' "$@" | sort -g | awk -v f="$fmt" '{ v[NR] = $1 }
    END {
      if (NR == 0) { print "none"; exit }
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      if (NR == 1) printf f "\n", m
      else printf f " (" f "–" f ")\n", m, v[1], v[NR]
    }'
}

bench_ratios() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    n = split(a, x, " "); split(b, y, " ")
    for (i = 1; i <= n; i++) printf "%s%.4f", (i > 1 ? " " : ""), (y[i] != 0 ? x[i] / y[i] : 0)
    print ""
  }'
}
