import { describe, expect, it } from 'vitest';
import { OVERSCAN, visibleRange } from './window';

describe('visibleRange', () => {
  it('draws the rows on screen and a margin, never past the ends', () => {
    expect(visibleRange(10_000, 0, 520, 26)).toEqual({ start: 0, end: 21 + OVERSCAN });
    expect(visibleRange(10_000, 26_000, 520, 26)).toEqual({ start: 1000 - OVERSCAN, end: 1021 + OVERSCAN });
    const end = visibleRange(10_000, 10_000 * 26, 520, 26);
    expect(end.end).toBe(10_000);
    expect(end.start).toBeLessThan(10_000);
  });
  it('a short list is drawn whole', () => {
    expect(visibleRange(5, 0, 520, 26)).toEqual({ start: 0, end: 5 });
    expect(visibleRange(0, 0, 520, 26)).toEqual({ start: 0, end: 0 });
  });
});
