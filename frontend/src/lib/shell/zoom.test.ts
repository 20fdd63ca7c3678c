import { describe, expect, it } from 'vitest';
import { applyFontSize, fontBaseFor, rootFontSize, setZoom, stepZoom, zoomIn, zoomOut } from './zoom';

describe('font base', () => {
  it.each([
    [12, 86],
    [13, 93],
    [14, 100],
    [15, 107],
    [16, 114],
    [18, 129],
    [20, 143],
  ])('%i px gives %i', (px, base) => expect(fontBaseFor(px)).toBe(base));
});

describe('zoom steps', () => {
  const repeat = (fn: (z: number) => number, n: number, z = 1) => Array.from({ length: n }).reduce<number>((acc) => fn(acc), z);

  it('zooming in five times from 1 gives 1.5 and stops at 2', () => {
    expect(repeat(zoomIn, 5)).toBe(1.5);
    expect(repeat(zoomIn, 10)).toBe(2);
    expect(repeat(zoomIn, 30)).toBe(2);
  });

  it('zooming out six times from 1 gives 0.5 and stops there', () => {
    expect(repeat(zoomOut, 5)).toBe(0.5);
    expect(repeat(zoomOut, 6)).toBe(0.5);
  });

  it('root font size is base × zoom percent', () => {
    expect(rootFontSize(114, 1.2)).toBe('136.8%');
    expect(rootFontSize(100, 1)).toBe('100%');
  });
});

describe('on the root element', () => {
  it('applies font base and zoom together, and reset returns to 1', () => {
    const root = document.createElement('html');
    applyFontSize('16', root);
    expect(root.style.getPropertyValue('--font-base')).toBe('114');
    expect(root.style.fontSize).toBe('114%');
    setZoom(1.2, root);
    expect(root.style.fontSize).toBe('136.8%');
    expect(stepZoom('reset', root)).toBe(1);
    expect(root.style.fontSize).toBe('114%');
  });

  it('zoom alone counts the base as 100; bad sizes are ignored', () => {
    const root = document.createElement('html');
    expect(stepZoom('in', root)).toBe(1.1);
    expect(root.style.fontSize).toBe('110%');
    applyFontSize('large', root);
    expect(root.style.getPropertyValue('--font-base')).toBe('');
  });
});
