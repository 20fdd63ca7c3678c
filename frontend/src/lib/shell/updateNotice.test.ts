import { describe, expect, it } from 'vitest';
import { offeredVersionSuffix } from './update';

describe('update notice', () => {
  it.each([
    [{ updateAvailable: true, latestVersion: '1.2.0' }, ' (v1.2.0)'],
    [{ updateAvailable: true, latestVersion: 'v1.2.0' }, ' (v1.2.0)'],
    [{ updateAvailable: true, latestVersion: '' }, ''],
    [null, ''],
  ])('%j shows "%s" after the notice', (info, want) => expect(offeredVersionSuffix(info)).toBe(want));
});
