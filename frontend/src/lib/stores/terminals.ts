// Tab id → the back end's terminal id, so that a terminal view re-created for
// the same tab (split switch, move to the other panel) finds its session again.

export function createTerminalRegistry() {
  const ids = new Map<string, string>();
  return {
    get: (tabId: string) => ids.get(tabId),
    set: (tabId: string, terminalId: string) => void ids.set(tabId, terminalId),
    delete: (tabId: string) => void ids.delete(tabId),
    has: (tabId: string) => ids.has(tabId),
  };
}

export type TerminalRegistry = ReturnType<typeof createTerminalRegistry>;

/** The page's one terminal registry. */
export const terminalRegistry = createTerminalRegistry();
