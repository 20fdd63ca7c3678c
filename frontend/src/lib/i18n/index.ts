// Localisation: every catalogue is bundled and registered at start; nothing is
// loaded later. Lookup tries the whole tag, its shorter prefixes, then English
// (svelte-i18n's own fallback chain).

import { addMessages, init, locale } from 'svelte-i18n';
import { browserLanguage, LANGUAGES } from './languages';
import { catalogues } from './locales';

export { LANGUAGES, browserLanguage } from './languages';

let ready = false;

/** Registers every catalogue and picks the start language; safe to call more than once. */
export function setupI18n(initial: string = browserLanguage(typeof navigator === 'undefined' ? undefined : navigator)): void {
  if (ready) return;
  ready = true;
  for (const { code } of LANGUAGES) {
    const messages = catalogues[code];
    if (messages) addMessages(code, messages);
  }
  init({ fallbackLocale: 'en', initialLocale: initial });
  setLang(initial);
}

/** Switches the interface language and the document's "lang" attribute. */
export function setLanguage(code: string): void {
  if (!code) return;
  void locale.set(code);
  setLang(code);
}

function setLang(code: string): void {
  if (typeof document !== 'undefined') document.documentElement.setAttribute('lang', code);
}
