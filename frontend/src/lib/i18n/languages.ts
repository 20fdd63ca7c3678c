// The interface languages, in the order they are registered and offered.

export interface Language {
  code: string;
  /** Flag and native name, as the language list shows it. */
  label: string;
}

export const LANGUAGES: readonly Language[] = [
  { code: 'en', label: '🇺🇸 English' },
  { code: 'th', label: '🇹🇭 ไทย' },
  { code: 'ja', label: '🇯🇵 日本語' },
  { code: 'ko', label: '🇰🇷 한국어' },
  { code: 'vi', label: '🇻🇳 Tiếng Việt' },
  { code: 'zh', label: '🇨🇳 简体中文' },
  { code: 'es', label: '🇪🇸 Español' },
  { code: 'fr', label: '🇫🇷 Français' },
  { code: 'de', label: '🇩🇪 Deutsch' },
  { code: 'pt', label: '🇧🇷 Português' },
  { code: 'ru', label: '🇷🇺 Русский' },
  { code: 'pl', label: '🇵🇱 Polski' },
  { code: 'nl', label: '🇳🇱 Nederlands' },
  { code: 'sv', label: '🇸🇪 Svenska' },
  { code: 'no', label: '🇳🇴 Norsk' },
  { code: 'fi', label: '🇫🇮 Suomi' },
  { code: 'id', label: '🇮🇩 Bahasa Indonesia' },
  { code: 'ms', label: '🇲🇾 Bahasa Melayu' },
  { code: 'hi', label: '🇮🇳 हिन्दी' },
  { code: 'lo', label: '🇱🇦 ພາສາລາວ' },
  { code: 'mn', label: '🇲🇳 Монгол' },
  { code: 'km', label: '🇰🇭 ភាសាខ្មែរ' },
];

/**
 * Keys that only English has: every other language shows them in English.
 * Prefixes ending in "." stand for a whole namespace.
 */
export const ENGLISH_ONLY: readonly string[] = [
  'statusBar.updateAvailable',
  'hostForm.tmux.heading',
  'hostForm.tmux.autoAttach',
  'hostForm.tmux.sessionName',
  'hostForm.tmux.sessionNameHint',
  'hostList.menu.openTmux',
  'hostList.menu.browseTmux',
  'tmux.',
  'hostKeyChanged.',
];

export function isEnglishOnly(key: string): boolean {
  return ENGLISH_ONLY.some((k) => (k.endsWith('.') ? key.startsWith(k) : key === k));
}

/** Dot-joined paths of every text in a nested catalogue, in catalogue order. */
export function catalogueKeys(catalogue: Record<string, unknown>, prefix = ''): string[] {
  const keys: string[] = [];
  for (const [k, v] of Object.entries(catalogue)) {
    if (v !== null && typeof v === 'object') keys.push(...catalogueKeys(v as Record<string, unknown>, `${prefix}${k}.`));
    else keys.push(prefix + k);
  }
  return keys;
}

/**
 * A language tag the formatters accept. WebKitGTK reports the process locale
 * as it is ("C", "C.UTF-8", "en_US.UTF-8", "de_DE@euro"): the codeset and
 * modifier go, "_" becomes "-", and "C", "POSIX", an empty or a malformed tag
 * become "en".
 */
export function normaliseLanguageTag(tag: string | null | undefined): string {
  const bare = (tag ?? '').trim().replace(/[.@].*$/, '').replace(/_/g, '-');
  if (!bare || /^(c|posix)$/i.test(bare)) return 'en';
  try {
    return Intl.getCanonicalLocales(bare)[0] ?? 'en';
  } catch {
    return 'en';
  }
}

/** The language the browser prefers: its preferred tag, else the first of its list, else "en"; always a valid tag. */
export function browserLanguage(nav: { language?: string; languages?: readonly string[] } | undefined): string {
  return normaliseLanguageTag(nav?.language || nav?.languages?.[0]);
}
