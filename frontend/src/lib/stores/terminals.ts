// Tab id → the back end's terminal id, so that a terminal view re-created for
// the same tab (split switch, move to the other panel) finds its session again.
// A session still opening is there too: a view re-created meanwhile waits for
// it instead of opening a second one.

export function createTerminalRegistry() {
  const ids = new Map<string, string>();
  const opening = new Map<string, Promise<string | undefined>>();
  return {
    get: (tabId: string) => ids.get(tabId),
    set: (tabId: string, terminalId: string) => void ids.set(tabId, terminalId),
    delete: (tabId: string) => void ids.delete(tabId),
    has: (tabId: string) => ids.has(tabId),
    /** Marks an open in flight for the tab until `id` settles (undefined: it failed). */
    opening(tabId: string, id: Promise<string | undefined>): void {
      opening.set(tabId, id);
      void id.then(() => {
        if (opening.get(tabId) === id) opening.delete(tabId);
      });
    },
    /** The open in flight for the tab, if any. */
    pending: (tabId: string) => opening.get(tabId),
  };
}

export type TerminalRegistry = ReturnType<typeof createTerminalRegistry>;

/** The page's one terminal registry. */
export const terminalRegistry = createTerminalRegistry();
