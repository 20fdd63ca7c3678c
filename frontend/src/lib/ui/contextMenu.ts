// Placement of a pop-up menu inside the window, 8 px from every edge.

export const MENU_MARGIN = 8;

export interface MenuItem {
  label: string;
  icon?: import('./icons').IconName;
  danger?: boolean;
  separator?: boolean;
  /** An inactive, italic line of text. */
  note?: boolean;
  action?: () => void;
  testId?: string;
}

/** The top-left corner for a menu of size w × h opened at the pointer (x, y). */
export function placeMenu(x: number, y: number, w: number, h: number, winW: number, winH: number): { x: number; y: number } {
  const m = MENU_MARGIN;
  const left = x + w > winW - m ? Math.max(m, winW - w - m) : x;
  let top: number;
  if (y + h <= winH - m) top = y;
  else if (y - h >= m) top = y - h;
  else top = winH - h - m;
  return { x: left, y: top };
}

/** The index focus moves to for a key, among n items from the current index; null for other keys. */
export function menuFocusIndex(key: string, current: number, n: number): number | null {
  if (n === 0) return null;
  switch (key) {
    case 'ArrowDown':
      return (current + 1 + n) % n;
    case 'ArrowUp':
      return current <= 0 ? n - 1 : current - 1;
    case 'Home':
      return 0;
    case 'End':
      return n - 1;
    default:
      return null;
  }
}
