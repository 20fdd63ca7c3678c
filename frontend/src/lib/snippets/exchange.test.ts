import { describe, expect, it } from 'vitest';
import { importSummary } from './exchange';

describe('import summary', () => {
  it.each([
    [{ imported: 3, skipped: 0, invalid: 0 }, 'Imported 3 shortcodes.'],
    [{ imported: 1, skipped: 2, invalid: 0 }, 'Imported 1 shortcode. Skipped 2 that already exist.'],
    [{ imported: 0, skipped: 1, invalid: 1 }, 'No shortcode imported. Skipped 1 that already exists. Left out 1 without a trigger or command.'],
  ])('%j reads %j', (r, want) => {
    expect(importSummary(r)).toBe(want);
  });
});
