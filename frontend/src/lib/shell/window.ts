// Window-drag regions: in the desktop window a press on an element marked
// "drag" (outside any "no-drag" element or control) moves the window.

import { inDesktop, windowStartDrag } from '../bridge/api';

export function startWindowDrag(e: MouseEvent): void {
  if (e.button !== 0 || e.detail > 1 || !inDesktop()) return;
  const target = e.target as Element | null;
  if (!target?.closest('.drag') || target.closest('.no-drag, button, input, select, textarea, a')) return;
  windowStartDrag().catch(() => {});
}
