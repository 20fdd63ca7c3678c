import { describe, expect, it } from 'vitest';
import { archiveFolder, archiveKind, childPath, parentPath, promptValue, zipTarget } from './paths';

describe('parentPath (Up and the folder of an entry)', () => {
  it.each([
    ['/home/user', '/home'],
    ['/home', '/'],
    ['/', '/'],
    ['//etc', '/'],
    ['//etc/ssh', '//etc'],
    ['/home//user', '/home/'],
    ['relative', '/'],
    ['', '/'],
  ])('%s → %s', (path, parent) => expect(parentPath(path)).toBe(parent));
});

describe('archive paths', () => {
  it('joins as the server lists', () => expect(childPath('/', 'etc')).toBe('//etc'));
  it.each([
    ['/data/a.zip', '/data'],
    ['/a.zip', '/'],
    ['a.zip', '/'],
    ['//backup.tgz', '/'],
    ['/srv/site/', '/srv'],
  ])('extracts %s into %s by default', (path, dir) => expect(archiveFolder(path)).toBe(dir));
  it.each([
    ['/srv/site/', '/srv/site.zip'],
    ['/srv/site', '/srv/site.zip'],
    ['//notes.txt', '//notes.txt.zip'],
  ])('zips %s to %s', (path, zip) => expect(zipTarget(path)).toBe(zip));
  it.each([
    ['x.tar.gz', 'targz'],
    ['x.tgz', 'targz'],
    ['x.zip', 'zip'],
    ['log.gz', 'gz'],
    ['backup.TGZ', null],
    ['A.ZIP', null],
    ['notes.txt', null],
    ['gz', null],
  ])('%s is kind %s', (name, kind) => expect(archiveKind(name)).toBe(kind));
});

describe('promptValue', () => {
  it.each([
    ['  new name ', 'new name'],
    ['', null],
    ['   \t ', null],
    ['a', 'a'],
  ])('%j → %j', (text, value) => expect(promptValue(text)).toBe(value));
});
