import { addMessages, init } from 'svelte-i18n';
import en from './en';

let ready = false;

/** Registers the bundled texts; safe to call more than once. Nothing is loaded over the network. */
export function setupI18n(): void {
  if (ready) return;
  ready = true;
  addMessages('en', en);
  init({ fallbackLocale: 'en', initialLocale: 'en' });
}
