import { describe, expect, it, vi } from 'vitest';
import { copiedText, paletteColor, pastedLines, pastePreview, selectionHtml, writeClipboard, type LineSource } from './clipboard';
import { DARK_PALETTE } from './palettes';

describe('copy and paste rules', () => {
  it.each([
    ['  ls -la \n\n', true, 'ls -la'],
    ['  ls -la \n\n', false, '  ls -la \n\n'],
    ['a\n  b', true, 'a\n  b'],
  ])('copies %j (trim %s) as %j', (text, trim, want) => expect(copiedText(text, trim)).toBe(want));

  it.each([
    ['ls', null],
    ['ls\n', ['ls']],
    ['a\nb\r\nc', ['a', 'b', 'c']],
    ['a\rb\n', ['a', 'b']],
  ])('finds the lines of %j', (text, want) => expect(pastedLines(text)).toEqual(want));

  it('previews the first lines, cut', () => {
    expect(pastePreview(['1', '2', '3', '4'], 2)).toEqual(['1', '2']);
    expect(pastePreview(['x'.repeat(10)], 5, 4)).toEqual(['xxxx…']);
  });

  it('maps palette indices', () => {
    expect(paletteColor(1, DARK_PALETTE)).toBe(DARK_PALETTE.red);
    expect(paletteColor(16, DARK_PALETTE)).toBe('#000000');
    expect(paletteColor(196, DARK_PALETTE)).toBe('#ff0000');
    expect(paletteColor(232, DARK_PALETTE)).toBe('#080808');
  });
});

type Style = { fg?: number; fgPalette?: boolean; bold?: boolean };
function source(rows: { text: string; style?: Style }[][]): LineSource {
  const grid = rows.map((runs) => runs.flatMap((r) => [...r.text].map((ch) => ({ ch, s: r.style ?? {} }))));
  return {
    cols: 10,
    cell(x, y) {
      const c = grid[y]?.[x] ?? (x < 10 && grid[y] ? { ch: '', s: {} } : undefined);
      if (!c) return undefined;
      const s = c.s as Style;
      return {
        getChars: () => c.ch,
        getWidth: () => 1,
        isBold: () => (s.bold ? 1 : 0),
        isItalic: () => 0,
        isUnderline: () => 0,
        isInverse: () => 0,
        isFgDefault: () => s.fg === undefined,
        isFgPalette: () => s.fg !== undefined && !!s.fgPalette,
        isFgRGB: () => s.fg !== undefined && !s.fgPalette,
        getFgColor: () => s.fg ?? 0,
        isBgDefault: () => true,
        isBgPalette: () => false,
        isBgRGB: () => false,
        getBgColor: () => 0,
      };
    },
  };
}

describe('selectionHtml', () => {
  it('writes runs of styled cells as spans, escapes text and drops trailing blanks', () => {
    const src = source([
      [{ text: 'ok ' }, { text: 'ERR', style: { fg: 1, fgPalette: true, bold: true } }, { text: ' <x>' }],
      [{ text: 'next' }],
    ]);
    const html = selectionHtml(src, { start: { x: 0, y: 0 }, end: { x: 4, y: 1 } }, DARK_PALETTE, '"Mono"');
    expect(html).toBe(
      `<pre style="font-family:'Mono';color:${DARK_PALETTE.foreground};background-color:${DARK_PALETTE.background};white-space:pre">` +
        `ok <span style="color:${DARK_PALETTE.red};font-weight:bold">ERR</span> &#60;x&#62;\nnext</pre>`,
    );
  });

  it('starts and ends inside lines', () => {
    const src = source([[{ text: 'abcdef', style: { fg: 0x112233 } }]]);
    expect(selectionHtml(src, { start: { x: 2, y: 0 }, end: { x: 4, y: 0 } }, DARK_PALETTE, 'm')).toContain('<span style="color:#112233">cd</span>');
  });
});

describe('writeClipboard', () => {
  it('falls back to the text alone', async () => {
    const clip = { writeText: vi.fn(async () => {}) };
    await writeClipboard('ls', '<pre>ls</pre>', clip);
    expect(clip.writeText).toHaveBeenCalledWith('ls');
  });
});
