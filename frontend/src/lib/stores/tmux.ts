// Whether tmux is installed on each host, as far as the page has asked.

import { get, writable } from 'svelte/store';

export function createTmuxStore() {
  const availability = writable<Record<string, boolean>>({});
  return {
    availability,
    setAvailable: (id: string, flag: boolean) => availability.update((m) => ({ ...m, [id]: flag })),
    /** Undefined when the page has not asked yet. */
    isAvailable: (id: string): boolean | undefined => get(availability)[id],
    clearHost: (id: string) =>
      availability.update((m) => {
        if (!(id in m)) return m;
        const { [id]: _gone, ...rest } = m;
        return rest;
      }),
  };
}

/** The page's one tmux availability store. */
export const tmuxStore = createTmuxStore();
