// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { FileEntry } from '../bridge/types';
import { filterPatterns, isUnknownMethod, joinPath, matchesPatterns, parentDir, visibleEntries } from './chooser';

const entry = (name: string, isDir = false): FileEntry => ({ name, path: `/h/${name}`, size: 0, mode: '', isDir, modTime: '' });

describe('paths', () => {
  it.each([
    ['/home/me', '/home'],
    ['/home/me/', '/home'],
    ['/home', '/'],
    ['/', '/'],
  ])('parent of %s is %s', (dir, up) => expect(parentDir(dir)).toBe(up));

  it('joins with one slash', () => {
    expect(joinPath('/', 'a')).toBe('/a');
    expect(joinPath('/home/me', 'a.json')).toBe('/home/me/a.json');
  });
});

describe('filters', () => {
  it.each([
    [[{ displayName: 'JSON', pattern: '*.json' }], ['*.json']],
    [[{ name: 'Keys', patterns: ['*.pem', '*.key'] }], ['*.pem', '*.key']],
    [['*.json;*.txt'], ['*.json', '*.txt']],
    [[{ displayName: 'All', pattern: '*' }], []],
    [undefined, []],
  ])('%j → %j', (filters, want) => expect(filterPatterns(filters)).toEqual(want));

  it('matches names by glob, ignoring case; no patterns match everything', () => {
    expect(matchesPatterns('hosts.JSON', ['*.json'])).toBe(true);
    expect(matchesPatterns('hosts.json.bak', ['*.json'])).toBe(false);
    expect(matchesPatterns('anything', [])).toBe(true);
  });

  it('lists folders first, drops non-matching files, and shows only folders when choosing one', () => {
    const list = [entry('b.json'), entry('.hidden', true), entry('notes.txt'), entry('src', true), entry('a.json')];
    expect(visibleEntries(list, 'open', ['*.json']).map((e) => e.name)).toEqual(['src', '.hidden', 'a.json', 'b.json']);
    expect(visibleEntries(list, 'directory', []).map((e) => e.name)).toEqual(['src', '.hidden']);
  });

  it('recognises the back end answer for a method it lacks', () => {
    expect(isUnknownMethod('unknown method: LocalListDir')).toBe(true);
    expect(isUnknownMethod('open folder: permission denied')).toBe(false);
  });
});
