// Texts with values. svelte-i18n keeps one formatter per text, made in the
// language that first used it, so a text shown in another language later
// (English after a switch, or as the fallback of a language without it)
// would keep the first language's plural rules. Here each language formats
// with its own.

import { IntlMessageFormat } from 'intl-messageformat';
import { derived } from 'svelte/store';
import { _, locale } from 'svelte-i18n';
import { normaliseLanguageTag } from './languages';

const formatters = new Map<string, IntlMessageFormat>();

function formatter(pattern: string, lang: string): IntlMessageFormat {
  const key = `${lang}\u0000${pattern}`;
  let f = formatters.get(key);
  if (!f) {
    // Markup stays as written, as in svelte-i18n's own formatting.
    f = new IntlMessageFormat(pattern, lang, undefined, { ignoreTag: true });
    formatters.set(key, f);
  }
  return f;
}

function format(pattern: string, lang: string, values: Record<string, string | number>): string {
  return String(formatter(pattern, lang).format(values));
}

/**
 * `$tv(key, values)`: the key's text in the current language, formatted with
 * values. A text the language cannot format is formatted as English, never
 * shown as its raw pattern.
 */
export const tv = derived([_, locale], ([t, lang]) => (key: string, values: Record<string, string | number>): string => {
  // Without values svelte-i18n gives the text as written (or the key, when it has none).
  const pattern = t(key);
  try {
    return format(pattern, normaliseLanguageTag(lang), values);
  } catch (err) {
    console.warn(`[i18n] cannot format "${key}" in ${lang}; showing it in English:`, err);
  }
  try {
    return format(t(key, { locale: 'en' }), 'en', values);
  } catch (err) {
    console.warn(`[i18n] cannot format "${key}" in English either:`, err);
    return key;
  }
});
