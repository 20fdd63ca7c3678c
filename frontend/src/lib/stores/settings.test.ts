import { get } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import { createSettingsStore } from './settings';

function storeWith(map: Record<string, string>) {
  const s = createSettingsStore({ getAllSettings: async () => map, setSetting: async () => {} });
  return s.load().then(() => s);
}

describe('settings store derivations', () => {
  it('defaults while the keys are absent', async () => {
    const s = await storeWith({});
    expect(get(s.appTheme)).toBe('dark');
    expect(get(s.editorTheme)).toBe('one-dark');
    expect(get(s.termFontSize)).toBe(13);
    expect(get(s.editorKeymap)).toBe('default');
    expect(get(s.copyOnSelect)).toBe(false);
    for (const p of [s.copyWithFormatting, s.bracketedPaste, s.warnMultiLinePaste, s.trimOnCopy, s.autoOpenTerminal, s.restoreTabsOnStart]) {
      expect(get(p)).toBe(true);
    }
    expect(get(s.termBell)).toBe('off');
  });

  it.each([
    ['copyOnSelect', 'true', true],
    ['copyOnSelect', 'yes', false],
    ['copyOnSelect', 'false', false],
    ['trimOnCopy', 'false', false],
    ['trimOnCopy', 'true', true],
    ['trimOnCopy', 'no', true],
    ['restoreTabsOnStart', 'false', false],
  ] as const)('%s = "%s" reads %s', async (key, value, want) => {
    const s = await storeWith({ [key]: value });
    expect(get(s[key])).toBe(want);
  });

  it('reads stored values', async () => {
    const s = await storeWith({ appTheme: 'light', termFontSize: '16', termBell: 'audible', editorKeymap: 'emacs' });
    expect(get(s.appTheme)).toBe('light');
    expect(get(s.termFontSize)).toBe(16);
    expect(get(s.termBell)).toBe('audible');
    expect(get(s.editorKeymap)).toBe('emacs');
  });

  it('a failed save leaves the map unchanged', async () => {
    const s = createSettingsStore({
      getAllSettings: async () => ({ copyOnSelect: 'false' }),
      setSetting: () => Promise.reject(new Error('locked')),
    });
    await s.load();
    await expect(s.set('copyOnSelect', 'true')).rejects.toThrow('locked');
    expect(get(s.copyOnSelect)).toBe(false);
  });
});
