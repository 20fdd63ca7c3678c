import { writable } from 'svelte/store';

export function createSidebarStore() {
  const collapsed = writable(false);
  const searchQuery = writable('');
  return { collapsed, searchQuery, toggle: () => collapsed.update((c) => !c) };
}

/** The page's one sidebar store. */
export const sidebarStore = createSidebarStore();
