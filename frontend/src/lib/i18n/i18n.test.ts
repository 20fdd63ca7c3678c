import { get } from 'svelte/store';
import { _, addMessages, locale, register } from 'svelte-i18n';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setLanguage } from '.';
import { tv } from './format';
import { browserLanguage } from './languages';

afterEach(() => setLanguage('en'));

describe('lookup and formatting', () => {
  it.each([
    [0, '0 connected'],
    [1, '1 connected'],
    [3, '3 connected'],
  ])('statusBar.connected with %i', (count, want) => {
    expect(get(_)('statusBar.connected', { values: { count } })).toBe(want);
  });

  it.each([
    [1, 1, '1 of 1 host selected'],
    [2, 5, '2 of 5 hosts selected'],
  ])('exportModal.selectionCount %i of %i follows the total', (selected, total, want) => {
    expect(get(_)('exportModal.selectionCount', { values: { selected, total } })).toBe(want);
  });

  it('keeps markup as written and inserts values as given', () => {
    expect(get(_)('trustModal.subtitle', { values: { hostname: '&lt;x&gt;' } })).toBe(
      'The authenticity of <b>&lt;x&gt;</b> cannot be established.',
    );
  });

  it('tries the whole tag, its prefixes, then English; unknown keys show the key', async () => {
    addMessages('xx', { common: { ok: 'Jo' } });
    addMessages('xx-YY', { common: { cancel: 'Nein' } });
    await setLanguage('xx-YY');
    const t = get(_);
    expect([t('common.cancel'), t('common.ok'), t('common.save')]).toEqual(['Nein', 'Jo', 'Save']);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(t('no.such.key')).toBe('no.such.key');
    expect(warn.mock.calls.flat().join(' ')).toContain('"no.such.key"');
    warn.mockRestore();
    expect(document.documentElement.getAttribute('lang')).toBe('xx-YY');
    expect(get(locale)).toBe('xx-YY');
  });
});

describe('bundled languages', () => {
  it.each([
    ['de-DE', 'hostList.search.placeholder', 'Hosts durchsuchen…'],
    ['th', 'statusBar.updateAvailable', 'Update available'],
    ['th', 'tmux.sessions', 'Tmux Sessions'],
    ['it', 'common.cancel', 'Cancel'],
    ['ja', 'common.cancel', 'キャンセル'],
  ])('%s: %s → %s', async (code, key, want) => {
    await setLanguage(code);
    expect(get(_)(key)).toBe(want);
  });

  it.each([
    ['ru', 1, '1 подключён'],
    ['ru', 3, '3 подключено'],
    ['pl', 5, '5 połączonych'],
    ['ja', 0, '0 件接続中'],
  ])('%s plural of statusBar.connected with %i', async (code, count, want) => {
    await setLanguage(code);
    expect(get(_)('statusBar.connected', { values: { count } })).toBe(want);
  });
});

describe('catalogues loaded when chosen', () => {
  it('switches once the catalogue is in; a language chosen later wins over a slower one chosen before', async () => {
    let deliver!: (c: { default: object }) => void;
    register('zz', () => new Promise((resolve) => (deliver = resolve)));
    register('yy', async () => ({ default: { common: { ok: 'Yy' } } }));
    const slow = setLanguage('zz');
    expect(get(locale)).toBe('en');
    await setLanguage('yy');
    expect(get(_)('common.ok')).toBe('Yy');
    deliver({ default: { common: { ok: 'Zz' } } });
    await slow;
    expect(get(locale)).toBe('yy');
    expect(document.documentElement.getAttribute('lang')).toBe('yy');
  });

  it('stays in the language it had when a catalogue cannot be loaded', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    register('qq', () => Promise.reject(new Error('gone')));
    await setLanguage('de');
    await setLanguage('qq');
    expect(get(locale)).toBe('de');
    expect(get(_)('common.cancel')).toBe('Abbrechen');
    expect(warn).toHaveBeenCalled();
  });
});

describe('browserLanguage', () => {
  it.each([
    [{ language: 'de-DE', languages: ['fr'] }, 'de-DE'],
    [{ language: '', languages: ['fr-CA'] }, 'fr-CA'],
    [{ language: '', languages: [] }, 'en'],
    [undefined, 'en'],
    // What WebKitGTK reports follows the process locale.
    [{ language: 'C' }, 'en'],
    [{ language: 'c' }, 'en'],
    [{ language: 'POSIX' }, 'en'],
    [{ language: 'C.UTF-8' }, 'en'],
    [{ language: 'en_US.UTF-8' }, 'en-US'],
    [{ language: 'en_US' }, 'en-US'],
    [{ language: 'de_DE@euro' }, 'de-DE'],
    [{ language: 'pt_BR.utf8', languages: ['en'] }, 'pt-BR'],
    [{ language: '', languages: ['C'] }, 'en'],
    [{ language: 'not a tag' }, 'en'],
  ])('%j → %s', (nav, want) => expect(browserLanguage(nav)).toBe(want));
});

describe('language tags of the process locale', () => {
  it.each(['C', 'POSIX', 'C.UTF-8', 'en_US.UTF-8', 'en_US', '', 'c'])(
    'with %j the status bar reads "0 connected", not its pattern',
    async (tag) => {
      await setLanguage(tag || 'en');
      expect(get(tv)('statusBar.connected', { count: 0 })).toBe('0 connected');
      expect(get(_)('statusBar.connected', { values: { count: 2 } })).toBe('2 connected');
      expect(() => new Intl.PluralRules(get(locale) ?? undefined)).not.toThrow();
    },
  );

  it('formats in English, not as the raw pattern, when the language cannot format a text', async () => {
    addMessages('xx-broken', { statusBar: { connected: '{count, plural, =0 {none} other {# up}' } });
    await locale.set('xx-broken');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(get(tv)('statusBar.connected', { count: 0 })).toBe('0 connected');
    expect(warn).toHaveBeenCalled();
  });

  it('formats in English when the locale store holds a tag the formatter rejects', async () => {
    await locale.set('C.UTF-8');
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(get(tv)('statusBar.connected', { count: 1 })).toBe('1 connected');
  });
});

describe('texts with values', () => {
  it('each language formats with its own plural rules, whichever showed the text first', async () => {
    // An English-only text: shown in Russian first, it takes the Russian rules there ...
    await setLanguage('ru');
    expect(get(tv)('tmux.windows', { count: 21 })).toBe(get(_)('tmux.windows', { values: { count: 21 } }));
    // ... and the English ones in English.
    await setLanguage('en');
    expect(get(tv)('tmux.windows', { count: 21 })).toBe('21 windows');
    expect(get(tv)('statusBar.connected', { count: 1 })).toBe('1 connected');
  });
});
