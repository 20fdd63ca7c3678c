// @vitest-environment node
// Every catalogue against the English one: same keys (less the
// English-only ones), every text a valid ICU MessageFormat pattern with the
// placeholders of its English text. Languages without a catalogue yet are
// reported, not failed: they show English throughout.

import { IntlMessageFormat } from 'intl-messageformat';
import { describe, expect, it } from 'vitest';
import { catalogueKeys, isEnglishOnly, LANGUAGES } from './languages';
import { loaders, type Catalogue } from './locales';
import en from './locales/en';

// Each catalogue as the page loads it, by its language's code.
const catalogues: Record<string, Catalogue | undefined> = Object.fromEntries(
  await Promise.all(Object.entries(loaders).map(async ([code, load]) => [code, (await load()).default] as const)),
);

const englishKeys = catalogueKeys(en);

// Texts written the same as in English, by key: the languages where that is
// the word ("*": a name, the same everywhere).
const SAME_AS_ENGLISH: Record<string, string> = {
  'welcome.title': '*',
  'common.ok': 'ja,vi,fr,de,pt,pl,nl,sv,no,fi,id,ms,mn',
  'settings.section.terminal': 'vi,es,fr,de,pt,pl,nl,sv,no,id,ms',
  'sidebar.nav.hosts': 'es,de,pt,nl',
  'sidebar.panel.hostsHeading': 'es,de,pt,nl',
  'hostForm.field.hostIp': 'es,de,pt,pl,nl,id',
  'hostForm.field.color': 'es',
  'settings.section.general': 'es',
  'settings.section.editor': 'es,de,pt,nl,id,ms',
  'settings.sound.bell.visual': 'es,pt,id,ms',
  'settings.sound.bell.audible': 'es',
  'sftp.pane.local': 'es,fr,pt',
  'hostForm.field.port': 'fr,de,pl,sv,no,id,ms',
  'settings.privacy.timeout.1m': 'fr',
  'settings.privacy.timeout.2m': 'fr',
  'settings.privacy.timeout.5m': 'fr',
  'settings.privacy.timeout.10m': 'fr',
  'settings.privacy.timeout.30m': 'fr',
  'shortcodes.column.description': 'fr',
  'sftp.column.permissions': 'fr',
  'common.optional': 'de',
  'hostForm.field.name': 'de',
  'sftp.column.name': 'de',
  'shortcodes.form.triggerPlaceholder': 'nl',
  'shortcodes.column.trigger': 'nl',
  'forward.form.label': 'nl,id,ms',
  'common.start': 'no',
};

function text(cat: Record<string, unknown>, key: string): string | undefined {
  let v: unknown = cat;
  for (const part of key.split('.')) v = (v as Record<string, unknown> | undefined)?.[part];
  return typeof v === 'string' ? v : undefined;
}

/** The argument names a pattern uses, from its parsed form. */
function argumentNames(pattern: string, locale: string): string[] {
  const names = new Set<string>();
  const walk = (els: any[]) => {
    for (const el of els) {
      if (el.value && typeof el.value === 'string' && el.type !== 0) names.add(el.value);
      for (const opt of Object.values(el.options ?? {})) walk((opt as any).value);
      if (el.children) walk(el.children);
    }
  };
  walk(new IntlMessageFormat(pattern, locale, undefined, { ignoreTag: true }).getAst() as any[]);
  return [...names].sort();
}

describe('English catalogue', () => {
  it('holds 278 keys in 16 namespaces with the listed sizes', () => {
    expect(englishKeys.length).toBe(278);
    const sizes = Object.fromEntries(Object.entries(en).map(([ns, v]) => [ns, catalogueKeys(v as Record<string, unknown>).length]));
    expect(sizes).toEqual({
      common: 18,
      welcome: 3,
      sidebar: 12,
      statusBar: 2,
      hostForm: 25,
      hostList: 22,
      trustModal: 5,
      hostKeyChanged: 7,
      exportModal: 6,
      settings: 58,
      shortcodes: 13,
      sftp: 32,
      chmodModal: 18,
      forward: 32,
      tmux: 19,
      editor: 6,
    });
    expect(englishKeys.filter(isEnglishOnly).length).toBe(33);
  });
});

const present = LANGUAGES.filter((l) => l.code !== 'en' && catalogues[l.code]);
const missing = LANGUAGES.filter((l) => l.code !== 'en' && !catalogues[l.code]).map((l) => l.code);

describe('translated catalogues', () => {
  it('registers 22 languages, English first; reports the ones without a catalogue', () => {
    expect(LANGUAGES.length).toBe(22);
    expect(LANGUAGES[0].code).toBe('en');
    if (missing.length) console.info(`languages without a catalogue (shown in English): ${missing.join(', ')}`);
  });

  it.each(present.map((l) => [l.code]))('%s has every key but the English-only ones, and nothing else', (code) => {
    const cat = catalogues[code] as Record<string, unknown>;
    const keys = catalogueKeys(cat);
    expect(keys.filter((k) => !englishKeys.includes(k))).toEqual([]);
    expect(englishKeys.filter((k) => !isEnglishOnly(k) && !keys.includes(k))).toEqual([]);
    expect(keys.filter(isEnglishOnly)).toEqual([]);
  });

  it.each(present.map((l) => [l.code]))('%s translates its texts: a text the same as English is a word of that language too', (code) => {
    const same = englishKeys.filter((key) => {
      const own = text(catalogues[code] as Record<string, unknown>, key);
      return !isEnglishOnly(key) && own !== undefined && own === text(en, key);
    });
    const allowed = (key: string) => SAME_AS_ENGLISH[key] === '*' || SAME_AS_ENGLISH[key]?.split(',').includes(code);
    expect(same.filter((key) => !allowed(key))).toEqual([]);
  });

  it.each(present.map((l) => [l.code]))('%s texts parse and use the placeholders of the English texts', (code) => {
    const cat = catalogues[code] as Record<string, unknown>;
    const wrong: string[] = [];
    for (const key of catalogueKeys(cat)) {
      const t = text(cat, key)!;
      try {
        if (argumentNames(t, code).join() !== argumentNames(text(en, key)!, 'en').join()) wrong.push(`${key}: placeholders differ`);
      } catch (err) {
        wrong.push(`${key}: ${(err as Error).message}`);
      }
      if (t.includes('<b>') !== text(en, key)!.includes('<b>')) wrong.push(`${key}: markup differs`);
    }
    expect(wrong).toEqual([]);
  });
});
