// Texts with values. svelte-i18n keeps one formatter per text, made in the
// language that first used it, so a text shown in another language later
// (English after a switch, or as the fallback of a language without it)
// would keep the first language's plural rules. Here each language formats
// with its own.

import { IntlMessageFormat } from 'intl-messageformat';
import { derived } from 'svelte/store';
import { _, locale } from 'svelte-i18n';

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

/** `$tv(key, values)`: the key's text in the current language, formatted with values. */
export const tv = derived([_, locale], ([t, lang]) => (key: string, values: Record<string, string | number>): string => {
  // Without values svelte-i18n gives the text as written (or the key, when it has none).
  const pattern = t(key);
  try {
    return String(formatter(pattern, lang ?? 'en').format(values));
  } catch (err) {
    console.warn(`[i18n] cannot format "${key}":`, err);
    return pattern;
  }
});
