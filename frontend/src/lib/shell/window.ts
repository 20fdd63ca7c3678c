// The desktop window: drag regions, maximise, full screen. In browser mode
// there is no window to move, so none of these calls the back end there.

import { ignoring } from '../bridge/errors';
import { inDesktop } from '../bridge/core';
import { windowIsFullscreen, windowStartDrag, windowToggleMaximise } from '../bridge/services';

/** A press on an element marked "drag" (outside any "no-drag" element or control) moves the window. */
export function startWindowDrag(e: MouseEvent): void {
  if (e.button !== 0 || e.detail > 1 || !inDesktop()) return;
  const target = e.target as Element | null;
  if (!target?.closest('.drag') || target.closest('.no-drag, button, input, select, textarea, a')) return;
  windowStartDrag().catch(ignoring('move the window'));
}

/** Maximises the desktop window, or restores it. */
export function toggleMaximise(): void {
  if (inDesktop()) windowToggleMaximise().catch(ignoring('maximise the window'));
}

/** Whether the desktop window is full screen; false in a browser. */
export function isFullscreen(): Promise<boolean> {
  return inDesktop() ? windowIsFullscreen() : Promise.resolve(false);
}
