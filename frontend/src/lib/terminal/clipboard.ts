// The terminal's clipboard preferences: trimming what is copied, copying the
// selection with its colours as HTML next to the text, copy on select, and
// the confirmation before a paste of several lines.

import type { IBufferCell, IBufferRange, ITheme } from '@xterm/xterm';
import { escapeHtml } from '../ui/html';

/** "Trim whitespace and newlines": blanks and line ends around the text go. */
export function copiedText(text: string, trim: boolean): string {
  return trim ? text.trim() : text;
}

/** The lines of a paste when it holds a line break (a lone trailing break counts: it would run the line). */
export function pastedLines(text: string): string[] | null {
  if (!/[\r\n]/.test(text)) return null;
  const lines = text.split(/\r\n|\r|\n/);
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

/** The first lines a paste confirmation shows, each cut to a readable width. */
export function pastePreview(lines: readonly string[], count = 5, width = 120): string[] {
  return lines.slice(0, count).map((l) => (l.length > width ? `${l.slice(0, width)}…` : l));
}

const PALETTE_KEYS = [
  'black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white',
  'brightBlack', 'brightRed', 'brightGreen', 'brightYellow', 'brightBlue', 'brightMagenta', 'brightCyan', 'brightWhite',
] as const;

const hex = (n: number) => `#${(n & 0xffffff).toString(16).padStart(6, '0')}`;

/** A 256-colour palette entry: the theme's 16, then the 6×6×6 cube and the grey ramp. */
export function paletteColor(index: number, theme: ITheme): string {
  if (index < 16) return theme[PALETTE_KEYS[index]] ?? '#000000';
  if (index < 232) {
    const i = index - 16;
    const step = (v: number) => (v === 0 ? 0 : 55 + v * 40);
    return hex((step(Math.floor(i / 36)) << 16) | (step(Math.floor(i / 6) % 6) << 8) | step(i % 6));
  }
  const g = 8 + (index - 232) * 10;
  return hex((g << 16) | (g << 8) | g);
}

type Cell = Pick<
  IBufferCell,
  | 'getChars' | 'getWidth' | 'isBold' | 'isItalic' | 'isUnderline' | 'isInverse'
  | 'isFgDefault' | 'isFgPalette' | 'isFgRGB' | 'getFgColor'
  | 'isBgDefault' | 'isBgPalette' | 'isBgRGB' | 'getBgColor'
>;

export interface LineSource {
  /** The cell at column x of buffer line y, or undefined past the end. */
  cell(x: number, y: number): Cell | undefined;
  /** The widget's width in columns. */
  cols: number;
}

function colorOf(cell: Cell, fg: boolean, theme: ITheme): string | null {
  if (fg ? cell.isFgDefault() : cell.isBgDefault()) return null;
  const v = fg ? cell.getFgColor() : cell.getBgColor();
  if (fg ? cell.isFgRGB() : cell.isBgRGB()) return hex(v);
  if (fg ? cell.isFgPalette() : cell.isBgPalette()) return paletteColor(v, theme);
  return null;
}

function styleOf(cell: Cell, theme: ITheme): string {
  let fg = colorOf(cell, true, theme);
  let bg = colorOf(cell, false, theme);
  if (cell.isInverse()) [fg, bg] = [bg ?? theme.background ?? null, fg ?? theme.foreground ?? null];
  const parts: string[] = [];
  if (fg) parts.push(`color:${fg}`);
  if (bg) parts.push(`background-color:${bg}`);
  if (cell.isBold()) parts.push('font-weight:bold');
  if (cell.isItalic()) parts.push('font-style:italic');
  if (cell.isUnderline()) parts.push('text-decoration:underline');
  return parts.join(';');
}

/**
 * The selection as HTML: one <pre> in the theme's colours, with a span for
 * each run of cells that share their colours and attributes. Trailing blanks
 * of each line are left out, as in the text xterm.js copies.
 */
export function selectionHtml(src: LineSource, range: IBufferRange, theme: ITheme, font: string): string {
  const lines: string[] = [];
  for (let y = range.start.y; y <= range.end.y; y++) {
    const from = y === range.start.y ? range.start.x : 0;
    const to = y === range.end.y ? range.end.x : src.cols;
    const runs: { style: string; text: string }[] = [];
    for (let x = from; x < to; x++) {
      const cell = src.cell(x, y);
      if (!cell) break;
      if (cell.getWidth() === 0) continue;
      const ch = cell.getChars() || ' ';
      const style = styleOf(cell, theme);
      const last = runs[runs.length - 1];
      if (last && last.style === style) last.text += ch;
      else runs.push({ style, text: ch });
    }
    // Drop the trailing blanks of unstyled runs.
    while (runs.length) {
      const last = runs[runs.length - 1];
      if (last.style) break;
      last.text = last.text.replace(/ +$/, '');
      if (last.text) break;
      runs.pop();
    }
    lines.push(runs.map((r) => (r.style ? `<span style="${r.style}">${escapeHtml(r.text)}</span>` : escapeHtml(r.text))).join(''));
  }
  const pre = [
    `font-family:${font.replace(/"/g, "'")}`,
    `color:${theme.foreground ?? '#000000'}`,
    `background-color:${theme.background ?? '#ffffff'}`,
    'white-space:pre',
  ].join(';');
  return `<pre style="${pre}">${lines.join('\n')}</pre>`;
}

export interface ClipboardWriter {
  write?(items: ClipboardItem[]): Promise<void>;
  writeText(text: string): Promise<void>;
}

/** Writes text (and HTML when given) to the system clipboard; the plain text alone where HTML cannot go. */
export async function writeClipboard(text: string, html: string | null, clip: ClipboardWriter = navigator.clipboard): Promise<void> {
  if (html && clip.write && typeof ClipboardItem !== 'undefined') {
    try {
      await clip.write([
        new ClipboardItem({
          'text/plain': new Blob([text], { type: 'text/plain' }),
          'text/html': new Blob([html], { type: 'text/html' }),
        }),
      ]);
      return;
    } catch {
      // Fall back to the text below.
    }
  }
  await clip.writeText(text);
}
