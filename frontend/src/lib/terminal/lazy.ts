// The terminal view with xterm.js is the largest part of the page and no use
// until a terminal opens: it is a module of its own, loaded on first use (or
// when the page is idle after start), so that the page starts without it.

type TerminalViewModule = typeof import('./TerminalView.svelte');

let loading: Promise<TerminalViewModule> | null = null;

/** The terminal view's module; loaded once, every call gets the same promise. */
export function loadTerminalView(): Promise<TerminalViewModule> {
  loading ??= import('./TerminalView.svelte').catch((err) => {
    // A later call tries again.
    loading = null;
    throw err;
  });
  return loading;
}
