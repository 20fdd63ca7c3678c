import { describe, expect, it } from 'vitest';
import { sshConfigImportText } from './importHosts';

describe('the ~/.ssh/config import status', () => {
  it.each([
    [{ imported: 0, skipped: [] }, 'Imported 0 hosts from ~/.ssh/config'],
    [{ imported: 1, skipped: [] }, 'Imported 1 host from ~/.ssh/config'],
    [{ imported: 3, skipped: ['a: wildcard pattern', 'b: already exists'] }, 'Imported 3 hosts from ~/.ssh/config, 2 skipped'],
  ])('%o', (result, text) => {
    expect(sshConfigImportText(result)).toBe(text);
  });
});
