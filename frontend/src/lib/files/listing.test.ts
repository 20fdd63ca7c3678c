import { describe, expect, it } from 'vitest';
import type { FileEntry } from '../bridge/types';
import { clickSort, shownEntries, sizeText, sortEntries, sortMark } from './listing';

const e = (name: string, size: number, isDir = false, modTime = ''): FileEntry => ({ name, path: `/x/${name}`, size, isDir, mode: '', modTime });

describe('sortEntries', () => {
  const entries = [e('b.txt', 30), e('Docs', 4096, true), e('a.txt', 10), e('zeta', 9999, true), e('C.txt', 20), e('alpha', 10, true)];
  const names = (list: FileEntry[]) => list.map((x) => x.name);

  it('by name, case-insensitive, folders first in both directions', () => {
    expect(names(sortEntries(entries, { column: 'name', direction: 'asc' }))).toEqual(['alpha', 'Docs', 'zeta', 'a.txt', 'b.txt', 'C.txt']);
    expect(names(sortEntries(entries, { column: 'name', direction: 'desc' }))).toEqual(['zeta', 'Docs', 'alpha', 'C.txt', 'b.txt', 'a.txt']);
  });

  it('by size keeps every folder above every file, either way', () => {
    expect(names(sortEntries(entries, { column: 'size', direction: 'asc' }))).toEqual(['alpha', 'Docs', 'zeta', 'a.txt', 'C.txt', 'b.txt']);
    expect(names(sortEntries(entries, { column: 'size', direction: 'desc' }))).toEqual(['zeta', 'Docs', 'alpha', 'b.txt', 'C.txt', 'a.txt']);
  });

  it('by modification text, a missing one as empty; ties keep the listed order', () => {
    const list = [e('n2', 1, false, '2024-01-02T00:00:00Z'), e('n0', 1), e('n1', 1, false, '2024-01-01T00:00:00Z'), e('n0b', 1)];
    expect(names(sortEntries(list, { column: 'modified', direction: 'asc' }))).toEqual(['n0', 'n0b', 'n1', 'n2']);
    expect(names(sortEntries(list, { column: 'size', direction: 'desc' }))).toEqual(['n2', 'n0', 'n1', 'n0b']);
  });

  it('does not change the given list', () => {
    const copy = [...entries];
    sortEntries(entries, { column: 'size', direction: 'desc' });
    expect(entries).toEqual(copy);
  });
});

describe('sort headers', () => {
  it('flip on the same column, start ascending on another', () => {
    expect(clickSort({ column: 'name', direction: 'asc' }, 'name')).toEqual({ column: 'name', direction: 'desc' });
    expect(clickSort({ column: 'name', direction: 'desc' }, 'name')).toEqual({ column: 'name', direction: 'asc' });
    expect(clickSort({ column: 'name', direction: 'desc' }, 'size')).toEqual({ column: 'size', direction: 'asc' });
  });
  it('mark only the active column', () => {
    expect(sortMark({ column: 'size', direction: 'asc' }, 'size')).toBe(' ↑');
    expect(sortMark({ column: 'size', direction: 'desc' }, 'size')).toBe(' ↓');
    expect(sortMark({ column: 'size', direction: 'desc' }, 'name')).toBe('');
  });
});

describe('sizeText', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [1048575, '1024.0 KB'],
    [1048576, '1.0 MB'],
    [5 * 1024 ** 4, '5242880.0 MB'],
  ])('%d → %s', (n, text) => expect(sizeText(n)).toBe(text));
});

describe('hidden entries', () => {
  it('are left out unless asked for', () => {
    const list = [e('.bashrc', 1), e('notes', 1), e('.ssh', 1, true)];
    expect(shownEntries(list, false).map((x) => x.name)).toEqual(['notes']);
    expect(shownEntries(list, true)).toHaveLength(3);
  });
});
