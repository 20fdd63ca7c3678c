import { describe, expect, it } from 'vitest';
import type { FileEntry } from '../bridge/types';
import { entryMenu, type MenuActions } from './menu';

const noop = () => {};
const actions: MenuActions = {
  upload: noop, download: noop, openInEditor: noop, chmod: noop, chown: noop, zip: noop,
  gzip: noop, extract: noop, newFolder: noop, newFile: noop, rename: noop, remove: noop,
};
const entry = (name: string, isDir = false): FileEntry => ({ name, path: `/srv/${name}`, size: 1, isDir, mode: '', modTime: '' });
const labels = (e: FileEntry, side: 'local' | 'remote', n = 1) => entryMenu(e, side, actions, n).map((i) => (i.separator ? '—' : i.label));

describe('entryMenu', () => {
  it('a remote file offers everything but Extract… when it is no archive', () => {
    expect(labels(entry('notes.txt'), 'remote')).toEqual([
      'Download to Local', 'Open in Editor', '—', 'Chmod…', 'Chown…', '—', 'Zip…', 'Gzip', '—',
      'New Folder', 'New File', '—', 'Rename', '—', 'Delete',
    ]);
  });
  it.each([
    ['x.tar.gz', true],
    ['x.tgz', true],
    ['a.zip', true],
    ['log.gz', true],
    ['backup.TGZ', false],
  ])('Extract… for the file %s: %s', (name, shown) => {
    expect(labels(entry(name), 'remote').includes('Extract…')).toBe(shown);
  });
  it('a remote folder has no editor, Gzip or Extract… (even named a.zip)', () => {
    const l = labels(entry('a.zip', true), 'remote');
    expect(l).not.toContain('Open in Editor');
    expect(l).not.toContain('Gzip');
    expect(l).not.toContain('Extract…');
    expect(l).toContain('Zip…');
    expect(l).toContain('Download to Local');
  });
  it('a local entry: upload, rename and delete', () => {
    expect(labels(entry('a.txt'), 'local')).toEqual(['Upload to Remote', '—', 'Rename', '—', 'Delete']);
  });
  it('several selected entries: transfer and delete only', () => {
    expect(labels(entry('a.txt'), 'remote', 3)).toEqual(['Download to Local', '—', 'New Folder', 'New File', '—', 'Delete 3 items']);
    expect(labels(entry('a.txt'), 'local', 2)).toEqual(['Upload to Remote', '—', 'Delete 2 items']);
  });
  it('Delete is in the danger colour', () => {
    expect(entryMenu(entry('a'), 'remote', actions).at(-1)).toMatchObject({ label: 'Delete', danger: true });
  });
});
