// Sizes of the layout's resizable parts.

export const SIDEBAR_MIN = 200;
export const SIDEBAR_MAX = 480;
export const SIDEBAR_DEFAULT = 300;
export const SPLIT_MIN = 20;
export const SPLIT_MAX = 80;

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The sidebar width after a drag of dx px from a start width. */
export function sidebarWidthAfterDrag(startWidth: number, dx: number): number {
  return clamp(startWidth + dx, SIDEBAR_MIN, SIDEBAR_MAX);
}

/** The left panel's share in percent for a pointer at x within an area [left, left + width). */
export function splitRatioAt(x: number, left: number, width: number): number {
  if (width <= 0) return 50;
  return clamp(((x - left) / width) * 100, SPLIT_MIN, SPLIT_MAX);
}

/** Calls fn now-ish and then every intervalMs, count times in all; a new start() restarts the series. */
export function repeatingProbe(fn: () => void, count = 6, intervalMs = 150) {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let left = 0;
  const tickOnce = () => {
    fn();
    if (--left > 0) timer = setTimeout(tickOnce, intervalMs);
  };
  return {
    start() {
      clearTimeout(timer);
      left = count;
      timer = setTimeout(tickOnce, intervalMs);
    },
    stop() {
      clearTimeout(timer);
      left = 0;
    },
  };
}

/** What the navigation rail asks the layout to do. */
export type NavEvent = 'openHosts' | 'openTmux' | 'goHome' | 'openShortcodes' | 'openIssueReport' | 'openSettings';
