// The back end's settings as a map of texts, and the interface preferences
// derived from it with their defaults.

import { derived, get, writable } from 'svelte/store';
import { ignoring } from '../bridge/errors';
import * as api from '../bridge/settings';

export interface SettingsApi {
  getAllSettings(): Promise<Record<string, string>>;
  setSetting(key: string, value: string): Promise<void>;
}

export type AppTheme = 'dark' | 'light';

const isTrue = (v: string | undefined) => v === 'true';
const notFalse = (v: string | undefined) => v !== 'false';

export function createSettingsStore(backend: SettingsApi = api) {
  const settings = writable<Record<string, string>>({});
  const pref = <T>(fn: (m: Record<string, string>) => T) => derived(settings, fn);

  return {
    settings,
    /** Fills the map; a failed read leaves it as it was. */
    async load(): Promise<void> {
      try {
        settings.set((await backend.getAllSettings()) ?? {});
      } catch (err) {
        ignoring('load the settings')(err);
      }
    },
    /** Saves one setting, then keeps it in the map; a failure reaches the caller. */
    async set(key: string, value: string): Promise<void> {
      await backend.setSetting(key, value);
      settings.update((m) => ({ ...m, [key]: value }));
    },
    /** Puts a value into the map without saving it (for values saved by other calls). */
    remember: (key: string, value: string) => settings.update((m) => ({ ...m, [key]: value })),
    value: (key: string): string | undefined => get(settings)[key],

    appTheme: pref((m) => m.appTheme || 'dark'),
    editorTheme: pref((m) => m.editorTheme || 'one-dark'),
    termFontSize: pref((m) => Number.parseInt(m.termFontSize || '13', 10) || 13),
    editorKeymap: pref((m) => m.editorKeymap || 'default'),
    copyOnSelect: pref((m) => isTrue(m.copyOnSelect)),
    copyWithFormatting: pref((m) => notFalse(m.copyWithFormatting)),
    bracketedPaste: pref((m) => notFalse(m.bracketedPaste)),
    warnMultiLinePaste: pref((m) => notFalse(m.warnMultiLinePaste)),
    trimOnCopy: pref((m) => notFalse(m.trimOnCopy)),
    autoOpenTerminal: pref((m) => notFalse(m.autoOpenTerminal)),
    restoreTabsOnStart: pref((m) => notFalse(m.restoreTabsOnStart)),
    termBell: pref((m) => m.termBell || 'off'),
  };
}

export type SettingsStore = ReturnType<typeof createSettingsStore>;

/** The page's one settings store. */
export const settingsStore = createSettingsStore();
