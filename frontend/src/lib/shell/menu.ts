// The native menu's commands reach the page as "menu:" events.

import { subscribe } from '../bridge/core';
import type { ZoomStep } from './zoom';

export interface MenuHandlers {
  toggleSidebar(): void;
  closeActiveTab(): void;
  openSettings(): void;
  zoom(step: ZoomStep): void;
}

/** Subscribes the layout's menu handlers; returns the function that drops them all. */
export function subscribeMenu(h: MenuHandlers, on: typeof subscribe = subscribe): () => void {
  const offs = [
    on('menu:toggle-sidebar', () => h.toggleSidebar()),
    on('menu:close-tab', () => h.closeActiveTab()),
    on('menu:settings', () => h.openSettings()),
    on('menu:zoom-in', () => h.zoom('in')),
    on('menu:zoom-out', () => h.zoom('out')),
    on('menu:zoom-reset', () => h.zoom('reset')),
    // "menu:new-connection" and "menu:new-tab" have no handler in the page.
  ];
  return () => offs.forEach((off) => off());
}
