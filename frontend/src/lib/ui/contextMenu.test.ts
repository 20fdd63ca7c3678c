// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { menuFocusIndex, placeMenu } from './contextMenu';

describe('placeMenu (window 1000 × 800, menu 200 × 300)', () => {
  it.each([
    { name: 'fits at the pointer', x: 100, y: 100, want: { x: 100, y: 100 } },
    { name: 'near the right edge moves left to 8 px inside', x: 900, y: 100, want: { x: 792, y: 100 } },
    { name: 'near the bottom opens above the pointer', x: 100, y: 700, want: { x: 100, y: 400 } },
    { name: 'bottom-right corner stays inside both edges', x: 990, y: 790, want: { x: 792, y: 490 } },
  ])('$name', ({ x, y, want }) => expect(placeMenu(x, y, 200, 300, 1000, 800)).toEqual(want));

  it('a menu taller than the room above and below is pinned 8 px above the bottom', () => {
    expect(placeMenu(50, 400, 200, 500, 1000, 800)).toEqual({ x: 50, y: 292 });
  });

  it('a menu wider than the window keeps 8 px on the left', () => {
    expect(placeMenu(300, 10, 1200, 100, 1000, 800).x).toBe(8);
  });
});

describe('menuFocusIndex', () => {
  it.each([
    ['ArrowDown', 0, 1],
    ['ArrowDown', 3, 0],
    ['ArrowDown', -1, 0],
    ['ArrowUp', 0, 3],
    ['ArrowUp', -1, 3],
    ['ArrowUp', 2, 1],
    ['Home', 2, 0],
    ['End', 0, 3],
    ['a', 0, null],
  ])('%s from %i → %s', (key, from, to) => expect(menuFocusIndex(key as string, from as number, 4)).toBe(to));
});
