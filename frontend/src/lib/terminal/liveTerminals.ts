// A terminal tab's widget and session outlive its view: when the layout
// re-creates the view (the split turned on or off, the tab moved to the other
// panel) the new view takes over the same widget, with its scrollback and
// screen, instead of starting an empty one. They end when the tab is closed.

import type { Tab } from '../stores/tabs';
import type { TerminalSession, TerminalWidget } from './session';

export interface LiveTerminal {
  readonly widget: TerminalWidget;
  readonly session: TerminalSession;
  /** Settles once the session has opened (or failed to). */
  readonly started: Promise<void>;
}

export interface LiveTerminalDeps {
  /** Opens a widget in the element, which is already in the document. */
  makeWidget(holder: HTMLElement): Promise<TerminalWidget>;
  makeSession(tab: Tab, widget: TerminalWidget, changed: () => void): TerminalSession;
  tabExists(tabId: string): boolean;
  /** Calls fn on every change of the open tabs; returns the function that stops. */
  watchTabs(fn: () => void): () => void;
}

interface Entry extends LiveTerminal {
  holder: HTMLElement;
  attached: boolean;
  onChange: () => void;
}

export function createLiveTerminals(deps: LiveTerminalDeps) {
  const entries = new Map<string, Promise<Entry>>();
  let unwatch: (() => void) | null = null;

  async function create(tab: Tab, container: HTMLElement): Promise<Entry> {
    // The widget lives in an element of its own, which moves between views.
    const holder = container.ownerDocument.createElement('div');
    holder.className = 'terminal-holder';
    holder.style.cssText = 'position:absolute;inset:0';
    container.appendChild(holder);
    const widget = await deps.makeWidget(holder);
    let onChange = () => {};
    const session = deps.makeSession(tab, widget, () => onChange());
    const entry: Entry = {
      holder,
      attached: true,
      widget,
      session,
      started: session.start(),
      get onChange() {
        return onChange;
      },
      set onChange(fn) {
        onChange = fn;
      },
    };
    return entry;
  }

  function end(tabId: string, entry: Entry): void {
    entries.delete(tabId);
    entry.session.destroy();
    entry.widget.dispose();
    entry.holder.remove();
    if (entries.size === 0) {
      unwatch?.();
      unwatch = null;
    }
  }

  // A tab closed while no view shows its terminal ends it here.
  function sweep(): void {
    for (const [tabId, pending] of entries) {
      void pending.then((entry) => {
        if (!entry.attached && entries.get(tabId) === pending && !deps.tabExists(tabId)) end(tabId, entry);
      });
    }
  }

  return {
    /** The tab's terminal, shown in the container: the one it had, or a new one. */
    async acquire(tab: Tab, container: HTMLElement, onChange: () => void): Promise<LiveTerminal> {
      let pending = entries.get(tab.id);
      if (!pending) {
        pending = create(tab, container);
        entries.set(tab.id, pending);
        unwatch ??= deps.watchTabs(sweep);
      }
      const entry = await pending;
      entry.onChange = onChange;
      if (entry.holder.parentElement !== container) container.appendChild(entry.holder);
      entry.attached = true;
      return entry;
    },

    /** The view goes: the terminal waits for the next view, or ends when its tab is closed. */
    async release(tabId: string, container: HTMLElement): Promise<void> {
      const pending = entries.get(tabId);
      if (!pending) return;
      const entry = await pending;
      // A newer view may have taken it over already.
      if (entries.get(tabId) !== pending || entry.holder.parentElement !== container) return;
      entry.onChange = () => {};
      entry.attached = false;
      if (deps.tabExists(tabId)) entry.holder.remove();
      else end(tabId, entry);
    },

    /** How many tabs have a terminal, for tests. */
    get size(): number {
      return entries.size;
    },
  };
}

export type LiveTerminals = ReturnType<typeof createLiveTerminals>;
