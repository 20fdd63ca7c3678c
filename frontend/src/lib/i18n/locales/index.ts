// The catalogues by language code. English is part of the page's script: it
// is what every lookup falls back to. Every other catalogue is a file of its
// own, loaded when its language is first chosen, so the page's start does not
// pay for twenty-one languages it shows none of. A registered language
// without an entry here shows English throughout.

import type { addMessages } from 'svelte-i18n';
import en from './en';

/** A nested catalogue: namespaces, groups, then texts. */
export type Catalogue = Parameters<typeof addMessages>[1];

export const english: Catalogue = en;

export const loaders: Record<string, () => Promise<{ default: Catalogue }>> = {
  th: () => import('./th'),
  ja: () => import('./ja'),
  ko: () => import('./ko'),
  vi: () => import('./vi'),
  zh: () => import('./zh'),
  es: () => import('./es'),
  fr: () => import('./fr'),
  de: () => import('./de'),
  pt: () => import('./pt'),
  ru: () => import('./ru'),
  pl: () => import('./pl'),
  nl: () => import('./nl'),
  sv: () => import('./sv'),
  no: () => import('./no'),
  fi: () => import('./fi'),
  id: () => import('./id'),
  ms: () => import('./ms'),
  hi: () => import('./hi'),
  lo: () => import('./lo'),
  mn: () => import('./mn'),
  km: () => import('./km'),
};
