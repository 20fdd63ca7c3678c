// The statistics every C++ bench prints, so that all of them read alike:
// each figure is the median and the min–max of its runs, "12.3 (11.0–13.1)",
// and where ours and OpenSSH are both measured the runs alternate (A B, B A,
// A B, ...) so that neither side always runs first on a warm or a cold
// machine. Header-only, no dependencies beyond the standard library; the
// shell benches have the same in bench/bench_lib.sh.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace kelvor::bench {

// The p-th percentile (0..100) by nearest rank; 0 for no samples.
inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
  return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// The middle value; the mean of the two middle ones for an even count.
inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double minOf(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
inline double maxOf(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// "median (min–max)" with each number printed by `fmt`; a single run is
// printed alone, as it has no spread.
inline std::string medianRange(const std::vector<double>& v, const char* fmt = "%.1f") {
  auto num = [fmt](double x) {
    char b[48];
    std::snprintf(b, sizeof b, fmt, x);
    return std::string(b);
  };
  if (v.size() <= 1) return num(median(v));
  return num(median(v)) + " (" + num(minOf(v)) + "–" + num(maxOf(v)) + ")";
}

// Each value of `v` mapped by `f`, e.g. seconds to MB/s.
inline std::vector<double> mapped(const std::vector<double>& v, const std::function<double(double)>& f) {
  std::vector<double> out;
  out.reserve(v.size());
  for (double x : v) out.push_back(f(x));
  return out;
}

// Run by run a[i] / b[i]: the ratio of two series measured in the same
// rounds, whose spread shows how steady the comparison was.
inline std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> out;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) out.push_back(b[i] != 0 ? a[i] / b[i] : 0);
  return out;
}

// The runs of each measurement: BENCH_RUNS, else SSH_BENCH_RUNS (the older
// name), else `fallback`.
inline int runsFromEnv(int fallback) {
  for (const char* name : {"BENCH_RUNS", "SSH_BENCH_RUNS"}) {
    if (const char* v = std::getenv(name)) {
      if (int n = std::atoi(v); n > 0) return n;
    }
  }
  return fallback;
}

// `runs` rounds of one call of each side; even rounds go in the order given,
// odd rounds in the reverse order. sides[i] gets the round number.
inline void alternate(int runs, const std::vector<std::function<void(int round)>>& sides) {
  for (int r = 0; r < runs; ++r) {
    for (std::size_t k = 0; k < sides.size(); ++k) sides[r % 2 == 0 ? k : sides.size() - 1 - k](r);
  }
}

// The load average over the last minute, to judge how quiet the machine was.
inline double loadAverage() {
  double l[1] = {0};
  return ::getloadavg(l, 1) == 1 ? l[0] : -1;
}

}  // namespace kelvor::bench
