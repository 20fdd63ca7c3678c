import { describe, expect, it, vi } from 'vitest';
import { importSealedFile, isPassphraseRequired } from './importSealed';

describe('importSealedFile', () => {
  it('asks again after a wrong passphrase, then imports', async () => {
    const answers = ['nope', 'right'];
    const ask = vi.fn(async () => answers.shift() ?? null);
    const importSealed = vi.fn(async (p: string) => {
      if (p !== 'right') throw new Error('wrong passphrase');
      return 2;
    });
    expect(await importSealedFile(ask, importSealed)).toBe(2);
    expect(ask.mock.calls).toEqual([[''], ['wrong passphrase']]);
  });

  it('cancelling drops the file and imports nothing', async () => {
    const importSealed = vi.fn(async () => 0);
    expect(await importSealedFile(async () => null, importSealed)).toBe(0);
    expect(importSealed).toHaveBeenCalledWith('');
  });

  it('other failures reach the caller', async () => {
    const importSealed = vi.fn(() => Promise.reject(new Error('invalid export file: sealed: malformed fields')));
    await expect(importSealedFile(async () => 'pw', importSealed)).rejects.toThrow('malformed');
  });

  it('recognises the back end answer', () => {
    expect(isPassphraseRequired(new Error('passphrase required'))).toBe(true);
    expect(isPassphraseRequired(new Error('read file: gone'))).toBe(false);
  });
});
