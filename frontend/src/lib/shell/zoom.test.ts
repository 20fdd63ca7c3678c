import { describe, expect, it } from 'vitest';
import { applyFontSize, fontBaseFor, remFor, rootFontSize, setZoom, stepZoom, zoomIn, zoomOut } from './zoom';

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

  it('root font size is base × zoom percent of the 13 px root', () => {
    expect(rootFontSize(114, 1.2)).toBe('17.784px');
    expect(rootFontSize(100, 1)).toBe('13px');
    expect(rootFontSize(100, 1.5)).toBe('19.5px');
    expect(rootFontSize(100, 0.5)).toBe('6.5px');
    expect(rootFontSize(143, 2)).toBe('37.18px');
  });

  it('px lengths become rem against 13 px, never smaller than the px value', () => {
    expect(remFor(13)).toBe('1rem');
    expect(remFor(26)).toBe('2rem');
    expect(remFor(14)).toBe('1.077rem');
    expect(Number.parseFloat(remFor(14)) * 13).toBeGreaterThanOrEqual(14);
    expect(Number.parseFloat(remFor(14)) * 13).toBeLessThan(14.01);
  });
});

describe('on the root element', () => {
  it('applies font base and zoom together, and reset returns to 1', () => {
    const root = document.createElement('html');
    applyFontSize('16', root);
    expect(root.style.getPropertyValue('--font-base')).toBe('114');
    expect(root.style.fontSize).toBe('14.82px');
    setZoom(1.2, root);
    expect(root.style.fontSize).toBe('17.784px');
    expect(stepZoom('reset', root)).toBe(1);
    expect(root.style.fontSize).toBe('14.82px');
  });

  it('zoom alone counts the base as 100; bad sizes are ignored', () => {
    const root = document.createElement('html');
    expect(stepZoom('in', root)).toBe(1.1);
    expect(root.style.fontSize).toBe('14.3px');
    expect(stepZoom('reset', root)).toBe(1);
    expect(root.style.fontSize).toBe('13px');
    applyFontSize('large', root);
    expect(root.style.getPropertyValue('--font-base')).toBe('');
  });
});
