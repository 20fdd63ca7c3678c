// The statistics of the page benches (bench/ui_*.mjs), as bench/bench_stats.h
// and bench/bench_lib.sh give them to the C++ and shell ones: each figure is
// the median and the min–max of its runs.

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

export const percentile = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.max(0, Math.ceil((p / 100) * s.length) - 1))];
};

/** "12.3 (11.0–13.1)" with each number formatted by `fmt`; a single run alone. */
export const medianRange = (xs, fmt = (x) => x.toFixed(1)) => {
  if (xs.length <= 1) return fmt(median(xs));
  return `${fmt(median(xs))} (${fmt(Math.min(...xs))}–${fmt(Math.max(...xs))})`;
};

/** Run by run a[i] / b[i]. */
export const ratios = (a, b) => a.slice(0, Math.min(a.length, b.length)).map((x, i) => x / b[i]);
