// Localisation. Every language is registered at start; English comes with the
// page's script and each other catalogue is loaded the first time its
// language is chosen (locales/index.ts). Lookup tries the whole tag, its
// shorter prefixes, then English (svelte-i18n's own fallback chain).

import { addMessages, init, locale, register, waitLocale } from 'svelte-i18n';
import { browserLanguage, LANGUAGES, normaliseLanguageTag } from './languages';
import { english, loaders } from './locales';

export { LANGUAGES, browserLanguage, normaliseLanguageTag } from './languages';

let ready = false;
// The language asked for last: a slower catalogue chosen before it does not win.
let wanted = '';

let started: Promise<void> = Promise.resolve();

/**
 * Registers every catalogue and picks the start language; safe to call more
 * than once. Settles once the start language is in force (at once for
 * English; after its catalogue, a small file of the page, for the others).
 */
export function setupI18n(initial: string = browserLanguage(typeof navigator === 'undefined' ? undefined : navigator)): Promise<void> {
  if (ready) return started;
  ready = true;
  addMessages('en', english);
  for (const { code } of LANGUAGES) {
    const load = loaders[code];
    if (load) register(code, load);
  }
  // English is at hand at once; another start language's catalogue is loaded
  // first, and the page waits for it before showing anything.
  init({
    fallbackLocale: 'en',
    initialLocale: 'en',
    // A key found nowhere shows the key itself, with a warning for the developer.
    handleMissingMessage: ({ locale: lang, id }) => {
      console.warn(`[i18n] no text for "${id}" in ${lang ?? 'the current language'} or English`);
      return undefined;
    },
  });
  setLang('en');
  if (normaliseLanguageTag(initial) !== 'en') started = setLanguage(initial);
  return started;
}

/**
 * Switches the interface language and the document's "lang" attribute once
 * the language's catalogue is loaded; settles then (the language stays as it
 * was when the catalogue cannot be loaded).
 */
export async function setLanguage(tag: string): Promise<void> {
  if (!tag) return;
  const code = normaliseLanguageTag(tag);
  wanted = code;
  try {
    await waitLocale(code);
  } catch (err) {
    console.warn(`cannot load the catalogue of ${code}:`, err);
    return;
  }
  if (wanted !== code) return;
  await locale.set(code);
  setLang(code);
}

function setLang(code: string): void {
  if (typeof document !== 'undefined') document.documentElement.setAttribute('lang', code);
}
