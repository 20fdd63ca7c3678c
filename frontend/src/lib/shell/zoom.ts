// Font scaling and zoom. The root element carries "--font-base" (a percentage,
// absent = 100) and "--zoom" (a factor, absent = 1); its font size is their
// product in percent. Until either is applied the style sheet's 13 px holds.

export const ZOOM_MIN = 0.5;
export const ZOOM_MAX = 2;

const oneDecimal = (n: number) => Math.round(n * 10) / 10;

/** The font base for a UI font size in px: 14 px is 100. */
export function fontBaseFor(px: number): number {
  return Math.round((px / 14) * 100);
}

export const zoomIn = (zoom: number) => Math.min(ZOOM_MAX, oneDecimal(zoom + 0.1));
export const zoomOut = (zoom: number) => Math.max(ZOOM_MIN, oneDecimal(zoom - 0.1));

/** The root font size for a base and a zoom, as a CSS percentage. */
export function rootFontSize(base: number, zoom: number): string {
  return `${Math.round(base * zoom * 1000) / 1000}%`;
}

function readNumber(root: HTMLElement, name: string, fallback: number): number {
  const v = Number.parseFloat(root.style.getPropertyValue(name));
  return Number.isFinite(v) ? v : fallback;
}

export function currentZoom(root: HTMLElement = document.documentElement): number {
  return readNumber(root, '--zoom', 1);
}

function apply(root: HTMLElement): void {
  root.style.fontSize = rootFontSize(readNumber(root, '--font-base', 100), readNumber(root, '--zoom', 1));
}

/** Applies a UI font size in px (a text such as "16" or a number); ignores values that are not numbers. */
export function applyFontSize(px: string | number, root: HTMLElement = document.documentElement): void {
  const n = typeof px === 'number' ? px : Number.parseFloat(px);
  if (!Number.isFinite(n) || n <= 0) return;
  root.style.setProperty('--font-base', String(fontBaseFor(n)));
  apply(root);
}

export function setZoom(zoom: number, root: HTMLElement = document.documentElement): void {
  root.style.setProperty('--zoom', String(zoom));
  apply(root);
}

export type ZoomStep = 'in' | 'out' | 'reset';

export function stepZoom(step: ZoomStep, root: HTMLElement = document.documentElement): number {
  const z = currentZoom(root);
  const next = step === 'in' ? zoomIn(z) : step === 'out' ? zoomOut(z) : 1;
  setZoom(next, root);
  return next;
}
