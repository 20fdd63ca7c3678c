// Font scaling and zoom. The root element carries "--font-base" (a percentage,
// absent = 100) and "--zoom" (a factor, absent = 1); its font size is
// ROOT_PX × base ÷ 100 × zoom. Until either is applied the style sheet's
// 13 px holds. Every interface size is in rem, so the whole chrome follows
// the root; the terminal's own font size (px) does not.

export const ZOOM_MIN = 0.5;
export const ZOOM_MAX = 2;

/** The style sheet's root font size (app.css): 1rem at 100% base and zoom 1. */
export const ROOT_PX = 13;

const oneDecimal = (n: number) => Math.round(n * 10) / 10;

/** The font base for a UI font size in px: 14 px is 100. */
export function fontBaseFor(px: number): number {
  return Math.round((px / 14) * 100);
}

export const zoomIn = (zoom: number) => Math.min(ZOOM_MAX, oneDecimal(zoom + 0.1));
export const zoomOut = (zoom: number) => Math.max(ZOOM_MIN, oneDecimal(zoom - 0.1));

/** The root font size for a base and a zoom: base × zoom percent of the 13 px root, in px. */
export function rootFontSize(base: number, zoom: number): string {
  return `${Math.round(ROOT_PX * base * zoom * 10) / 1000}px`;
}

/** A length given in px at the 13 px root, as rem (never below the px value at zoom 1). */
export function remFor(px: number): string {
  return `${Math.ceil((px / ROOT_PX) * 10000) / 10000}rem`;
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
