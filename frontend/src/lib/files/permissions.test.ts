import { describe, expect, it } from 'vitest';
import { canApply, modePreview, summaryLine, validMode, type PermissionInput } from './permissions';

describe('octal mode', () => {
  it.each([
    ['755', 'rwxr-xr-x', true],
    ['0755', 'rwxr-xr-x', true],
    ['4755', 'rwxr-xr-x', true],
    ['640', 'rw-r-----', true],
    ['000', '---------', true],
    ['7777', 'rwxrwxrwx', true],
    ['0855', '?????????', false],
    ['75', '?????????', false],
    ['75555', '?????????', false],
    ['7a5', '?????????', false],
    ['', '?????????', false],
  ])('%j previews as %s (valid: %s)', (mode, preview, valid) => {
    expect(modePreview(mode)).toBe(preview);
    expect(validMode(mode)).toBe(valid);
  });
});

describe('summaryLine', () => {
  const base: PermissionInput = { op: 'chmod', name: 'site', isDir: true, mode: '755', uid: '0', gid: '0', recursive: false, applyTo: 'all' };
  it.each<[Partial<PermissionInput>, string]>([
    // The empty scope leaves its two blanks; only the ends are trimmed.
    [{}, 'chmod 755  site'],
    [{ recursive: true }, 'chmod 755 all items under site'],
    [{ recursive: true, applyTo: 'files' }, 'chmod 755 all files under site'],
    [{ recursive: true, applyTo: 'dirs' }, 'chmod 755 all directories under site'],
    [{ recursive: true, isDir: false }, 'chmod 755  site'],
    [{ mode: '0855' }, 'Enter a valid octal mode (e.g. 755)'],
    [{ op: 'chown', uid: '1000', gid: '100' }, 'chown 1000:100  site'],
    [{ op: 'chown', uid: '1000', gid: '100', recursive: true, applyTo: 'dirs' }, 'chown 1000:100 all directories under site'],
    [{ op: 'chown', uid: '', gid: '100' }, 'Enter valid UID and GID numbers'],
    [{ op: 'chown', uid: '-1', gid: '100' }, 'Enter valid UID and GID numbers'],
  ])('%j → %s', (change, line) => expect(summaryLine({ ...base, ...change })).toBe(line));

  it('Apply follows the validity of the fields of the operation', () => {
    expect(canApply({ ...base, mode: '0855' })).toBe(false);
    expect(canApply({ ...base, mode: '0755' })).toBe(true);
    expect(canApply({ ...base, op: 'chown', mode: 'bad', uid: '12', gid: '7' })).toBe(true);
    expect(canApply({ ...base, op: 'chown', uid: '12', gid: 'x' })).toBe(false);
  });
});
