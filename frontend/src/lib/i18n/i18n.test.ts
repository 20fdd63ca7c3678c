import { get } from 'svelte/store';
import { _, addMessages, locale } from 'svelte-i18n';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { setLanguage } from '.';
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

  it('tries the whole tag, its prefixes, then English; unknown keys show the key', () => {
    addMessages('xx', { common: { ok: 'Jo' } });
    addMessages('xx-YY', { common: { cancel: 'Nein' } });
    setLanguage('xx-YY');
    const t = get(_);
    expect([t('common.cancel'), t('common.ok'), t('common.save')]).toEqual(['Nein', 'Jo', 'Save']);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(t('no.such.key')).toBe('no.such.key');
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
  ])('%s: %s → %s', (code, key, want) => {
    setLanguage(code);
    expect(get(_)(key)).toBe(want);
  });

  it.each([
    ['ru', 1, '1 подключён'],
    ['ru', 3, '3 подключено'],
    ['pl', 5, '5 połączonych'],
    ['ja', 0, '0 件接続中'],
  ])('%s plural of statusBar.connected with %i', (code, count, want) => {
    setLanguage(code);
    expect(get(_)('statusBar.connected', { values: { count } })).toBe(want);
  });
});

describe('browserLanguage', () => {
  it.each([
    [{ language: 'de-DE', languages: ['fr'] }, 'de-DE'],
    [{ language: '', languages: ['fr-CA'] }, 'fr-CA'],
    [{ language: '', languages: [] }, 'en'],
    [undefined, 'en'],
  ])('%j → %s', (nav, want) => expect(browserLanguage(nav)).toBe(want));
});
