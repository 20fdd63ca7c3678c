// Terminal colours for the dark and the light application theme.

import type { ITheme } from '@xterm/xterm';

export const DARK_PALETTE: ITheme = {
  background: '#18181b',
  foreground: '#e4e4e7',
  cursor: '#3c7fc3',
  selectionBackground: '#3c7fc344',
  black: '#09090b',
  red: '#ef4444',
  green: '#22c55e',
  yellow: '#eab308',
  blue: '#3c7fc3',
  magenta: '#a855f7',
  cyan: '#06b6d4',
  white: '#e4e4e7',
  brightBlack: '#52525b',
  brightRed: '#f87171',
  brightGreen: '#4ade80',
  brightYellow: '#fde047',
  brightBlue: '#60a5fa',
  brightMagenta: '#c084fc',
  brightCyan: '#22d3ee',
  brightWhite: '#fafafa',
};

export const LIGHT_PALETTE: ITheme = {
  background: '#fafafa',
  foreground: '#18181b',
  cursor: '#3c7fc3',
  selectionBackground: '#3c7fc344',
  black: '#52525b',
  red: '#dc2626',
  green: '#16a34a',
  yellow: '#ca8a04',
  blue: '#2563eb',
  magenta: '#9333ea',
  cyan: '#0891b2',
  white: '#27272a',
  brightBlack: '#71717a',
  brightRed: '#ef4444',
  brightGreen: '#22c55e',
  brightYellow: '#eab308',
  brightBlue: '#3b82f6',
  brightMagenta: '#a855f7',
  brightCyan: '#06b6d4',
  brightWhite: '#18181b',
};

export function paletteFor(theme: string): ITheme {
  return theme === 'light' ? LIGHT_PALETTE : DARK_PALETTE;
}
