import { describe, expect, it } from 'vitest';
import { EMPTY_SELECTION, clickSelect, contextSelect } from './selection';

const order = ['/a', '/b', '/c', '/d', '/e'];
const paths = (s: { paths: ReadonlySet<string> }) => [...s.paths].sort();

describe('clickSelect', () => {
  it('a plain click selects one entry', () => {
    const s = clickSelect(clickSelect(EMPTY_SELECTION, order, '/b'), order, '/d');
    expect(paths(s)).toEqual(['/d']);
  });
  it('Ctrl adds and removes single entries', () => {
    let s = clickSelect(EMPTY_SELECTION, order, '/a');
    s = clickSelect(s, order, '/c', { ctrl: true });
    expect(paths(s)).toEqual(['/a', '/c']);
    s = clickSelect(s, order, '/a', { ctrl: true });
    expect(paths(s)).toEqual(['/c']);
  });
  it('Shift selects the range from the anchor, either way', () => {
    let s = clickSelect(EMPTY_SELECTION, order, '/b');
    expect(paths(clickSelect(s, order, '/d', { shift: true }))).toEqual(['/b', '/c', '/d']);
    s = clickSelect(s, order, '/d', { shift: true });
    expect(paths(clickSelect(s, order, '/a', { shift: true }))).toEqual(['/a', '/b']);
  });
  it('Ctrl+Shift adds the range to what is selected', () => {
    let s = clickSelect(EMPTY_SELECTION, order, '/e');
    s = clickSelect(s, order, '/a', { ctrl: true });
    expect(paths(clickSelect(s, order, '/c', { ctrl: true, shift: true }))).toEqual(['/a', '/b', '/c', '/e']);
  });
  it('Shift without an anchor selects just the entry', () => {
    expect(paths(clickSelect(EMPTY_SELECTION, order, '/c', { shift: true }))).toEqual(['/c']);
  });
});

describe('contextSelect', () => {
  it('keeps a selection that holds the entry, else selects it alone', () => {
    const s = clickSelect(clickSelect(EMPTY_SELECTION, order, '/a'), order, '/b', { ctrl: true });
    expect(contextSelect(s, '/b')).toBe(s);
    expect(paths(contextSelect(s, '/d'))).toEqual(['/d']);
  });
});
