// Every bundled catalogue by language code. A registered language without an
// entry here shows English throughout.

import type { addMessages } from 'svelte-i18n';
import en from './en';
import th from './th';
import ja from './ja';
import ko from './ko';
import vi from './vi';
import zh from './zh';
import es from './es';
import fr from './fr';
import de from './de';
import pt from './pt';
import ru from './ru';
import pl from './pl';
import nl from './nl';
import sv from './sv';
import nb from './no';
import fi from './fi';
import id from './id';
import ms from './ms';
import hi from './hi';
import lo from './lo';
import mn from './mn';
import km from './km';

/** A nested catalogue: namespaces, groups, then texts. */
export type Catalogue = Parameters<typeof addMessages>[1];

export const catalogues: Record<string, Catalogue | undefined> = {
  en,
  th,
  ja,
  ko,
  vi,
  zh,
  es,
  fr,
  de,
  pt,
  ru,
  pl,
  nl,
  sv,
  no: nb,
  fi,
  id,
  ms,
  hi,
  lo,
  mn,
  km,
};
