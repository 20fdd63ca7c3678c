// Which rows of a long list are drawn: those on screen and a margin around them.

export const OVERSCAN = 12;

/** Rows [start, end) to draw for a list of `count` rows scrolled to `scrollTop`. */
export function visibleRange(count: number, scrollTop: number, viewHeight: number, rowHeight: number): { start: number; end: number } {
  if (count === 0 || rowHeight <= 0) return { start: 0, end: 0 };
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const onScreen = Math.ceil(Math.max(viewHeight, rowHeight) / rowHeight) + 1;
  const start = Math.max(0, Math.min(first - OVERSCAN, count - 1));
  const end = Math.min(count, first + onScreen + OVERSCAN);
  return { start, end: Math.max(end, start) };
}
