// The native menu's commands reach the page as "menu:" events. In browser
// mode there is no native menu: the page binds the same accelerators itself.

import { inDesktop, subscribe } from '../bridge/core';
import type { ZoomStep } from './zoom';

export interface MenuHandlers {
  toggleSidebar(): void;
  closeActiveTab(): void;
  openSettings(): void;
  zoom(step: ZoomStep): void;
}

type Command = (h: MenuHandlers) => void;

// The menu's accelerators (Ctrl, or Command on macOS), by key. "menu:new-connection"
// (Ctrl+N) and "menu:new-tab" (Ctrl+T) have no handler in the page and Ctrl+Q
// quits only the desktop window: those keys stay the browser's.
const ACCELERATORS: Record<string, Command> = {
  ',': (h) => h.openSettings(),
  w: (h) => h.closeActiveTab(),
  b: (h) => h.toggleSidebar(),
  '=': (h) => h.zoom('in'),
  '+': (h) => h.zoom('in'),
  '-': (h) => h.zoom('out'),
  _: (h) => h.zoom('out'),
  '0': (h) => h.zoom('reset'),
};

/** The menu command of a key press, or null. */
export function acceleratorFor(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>): Command | null {
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
  return ACCELERATORS[e.key.toLowerCase()] ?? null;
}

// Keys that the code editor (Emacs: Ctrl+B back one character) and the
// terminal (tmux's prefix Ctrl+B, the shell's word erase Ctrl+W) use
// themselves: pressed there, they stay theirs.
const WIDGET_KEYS = new Set(['b', 'w']);
const WIDGETS = '.cm-editor, .xterm';

/** Runs the menu's commands for their accelerators pressed anywhere in the page; returns the function that stops. */
export function bindAccelerators(h: MenuHandlers, target: EventTarget): () => void {
  const onkey = (ev: Event) => {
    const e = ev as KeyboardEvent;
    const command = acceleratorFor(e);
    if (!command || e.repeat) return;
    const inWidget = e.target instanceof Element && e.target.closest(WIDGETS) !== null;
    if (inWidget && WIDGET_KEYS.has(e.key.toLowerCase())) return;
    // Before the focused element (a terminal, a field) or the browser's zoom sees it.
    e.preventDefault();
    e.stopPropagation();
    command(h);
  };
  target.addEventListener('keydown', onkey, { capture: true });
  return () => target.removeEventListener('keydown', onkey, { capture: true });
}

/**
 * Subscribes the layout's menu handlers; returns the function that drops them
 * all. keys: where the accelerators are bound (browser mode), or null where
 * the native menu has them (the desktop window).
 */
export function subscribeMenu(
  h: MenuHandlers,
  on: typeof subscribe = subscribe,
  keys: EventTarget | null = inDesktop() || typeof window === 'undefined' ? null : window,
): () => void {
  const offs = [
    on('menu:toggle-sidebar', () => h.toggleSidebar()),
    on('menu:close-tab', () => h.closeActiveTab()),
    on('menu:settings', () => h.openSettings()),
    on('menu:zoom-in', () => h.zoom('in')),
    on('menu:zoom-out', () => h.zoom('out')),
    on('menu:zoom-reset', () => h.zoom('reset')),
    // "menu:new-connection" and "menu:new-tab" have no handler in the page.
  ];
  if (keys) offs.push(bindAccelerators(h, keys));
  return () => offs.forEach((off) => off());
}
