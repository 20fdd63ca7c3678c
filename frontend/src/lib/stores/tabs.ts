// The tab model: every open tab of both panels in one list, the active tab
// overall and per panel, the split, and a stack of recently closed tabs.

import { derived, get, writable, type Readable } from 'svelte/store';

export type Panel = 'left' | 'right';

export type TabType = 'terminal' | 'sftp' | 'editor' | 'forward' | 'shortcodes' | 'issueReport' | 'home' | (string & {});

export interface Tab {
  id: string;
  type: TabType;
  title: string;
  /** Empty for tabs that belong to no host. */
  hostId: string;
  /** Missing counts as "left". */
  panel?: Panel;
  dirty: boolean;
  tmuxSession?: string;
  remotePath?: string;
}

export type TabFields = Partial<Tab> & Pick<Tab, 'type'>;

export interface TabState {
  tabs: Tab[];
  activeTabId: string | null;
  /** Most recent first; at most CLOSED_LIMIT records. */
  closed: Tab[];
  splitEnabled: boolean;
  focusedPanel: Panel;
  leftActiveTabId: string | null;
  rightActiveTabId: string | null;
}

export const CLOSED_LIMIT = 20;

export function panelOf(tab: Pick<Tab, 'panel'>): Panel {
  return tab.panel ?? 'left';
}

const activeKey = (p: Panel): 'leftActiveTabId' | 'rightActiveTabId' => (p === 'left' ? 'leftActiveTabId' : 'rightActiveTabId');

export function initialTabState(): TabState {
  return {
    tabs: [],
    activeTabId: null,
    closed: [],
    splitEnabled: false,
    focusedPanel: 'left',
    leftActiveTabId: null,
    rightActiveTabId: null,
  };
}

export type TabStore = ReturnType<typeof createTabStore>;

export function createTabStore() {
  const state = writable<TabState>(initialTabState());
  let counter = 0;
  const newId = () => `tab-${++counter}`;

  const pick = <K extends keyof TabState>(k: K): Readable<TabState[K]> => derived(state, (s) => s[k]);
  const byId = (k: 'activeTabId' | 'leftActiveTabId' | 'rightActiveTabId') =>
    derived(state, (s) => s.tabs.find((t) => t.id === s[k]) ?? null);

  /** Removes every tab that matches, in one step. */
  function closeWhere(s: TabState, remove: (t: Tab, index: number) => boolean): TabState {
    const removed = s.tabs.filter(remove);
    if (removed.length === 0) return s;
    const tabs = s.tabs.filter((t, i) => !remove(t, i));
    const gone = (id: string | null) => id !== null && removed.some((t) => t.id === id);
    const lastOf = (p: Panel) => tabs.filter((t) => panelOf(t) === p).at(-1)?.id ?? null;
    return {
      ...s,
      tabs,
      closed: [...removed.reverse(), ...s.closed].slice(0, CLOSED_LIMIT),
      activeTabId: gone(s.activeTabId) ? (tabs.at(-1)?.id ?? null) : s.activeTabId,
      leftActiveTabId: gone(s.leftActiveTabId) ? lastOf('left') : s.leftActiveTabId,
      rightActiveTabId: gone(s.rightActiveTabId) ? lastOf('right') : s.rightActiveTabId,
    };
  }

  /** The same-panel tabs before (side -1) or after (side 1) the tab with this id. */
  function sideOf(id: string, side: -1 | 1) {
    return (s: TabState) => {
      const index = s.tabs.findIndex((t) => t.id === id);
      if (index < 0) return s;
      const p = panelOf(s.tabs[index]);
      return closeWhere(s, (t, i) => panelOf(t) === p && (side < 0 ? i < index : i > index));
    };
  }

  const store = {
    subscribe: state.subscribe,
    tabs: pick('tabs'),
    activeTabId: pick('activeTabId'),
    closedTabs: pick('closed'),
    splitEnabled: pick('splitEnabled'),
    focusedPanel: pick('focusedPanel'),
    leftActiveTabId: pick('leftActiveTabId'),
    rightActiveTabId: pick('rightActiveTabId'),
    activeTab: byId('activeTabId'),
    leftActiveTab: byId('leftActiveTabId'),
    rightActiveTab: byId('rightActiveTabId'),
    hasClosedTabs: derived(state, (s) => s.closed.length > 0),

    /** The current value of every field, for code outside components. */
    snapshot: (): TabState => get(state),

    /** Opens a tab in the focused panel (left while the split is off); returns its id. */
    open(fields: TabFields): string {
      const s = get(state);
      const tab: Tab = {
        id: newId(),
        title: '',
        hostId: '',
        dirty: false,
        panel: s.splitEnabled ? s.focusedPanel : 'left',
        ...fields,
      };
      state.set({ ...s, tabs: [...s.tabs, tab], activeTabId: tab.id, [activeKey(panelOf(tab))]: tab.id });
      return tab.id;
    },

    close(id: string): void {
      state.update((s) => {
        const index = s.tabs.findIndex((t) => t.id === id);
        if (index < 0) return s;
        const tab = s.tabs[index];
        const p = panelOf(tab);
        const tabs = s.tabs.filter((t) => t.id !== id);
        const before = s.tabs.slice(0, index).filter((t) => panelOf(t) === p).length;
        const same = tabs.filter((t) => panelOf(t) === p);
        const successor = same.length ? same[Math.min(before, same.length - 1)].id : null;
        const next: TabState = { ...s, tabs, closed: [tab, ...s.closed].slice(0, CLOSED_LIMIT) };
        if (s.activeTabId === id) {
          next.activeTabId =
            tabs.length === 0 ? null : (successor ?? tabs[Math.min(index, tabs.length - 1)].id);
        }
        if (s[activeKey(p)] === id) next[activeKey(p)] = successor;
        return next;
      });
    },

    closeAllForHost(hostId: string): void {
      state.update((s) => closeWhere(s, (t) => t.hostId === hostId));
    },

    closeAll(): void {
      state.update((s) => closeWhere(s, () => true));
    },

    /** Closes every tab of both panels except this one. */
    closeOthers(id: string): void {
      state.update((s) => closeWhere(s, (t) => t.id !== id));
    },

    closeToLeft(id: string): void {
      state.update(sideOf(id, -1));
    },

    closeToRight(id: string): void {
      state.update(sideOf(id, 1));
    },

    activate(id: string): void {
      state.update((s) => {
        const tab = s.tabs.find((t) => t.id === id);
        const p = tab ? panelOf(tab) : 'left';
        return { ...s, activeTabId: id, focusedPanel: p, [activeKey(p)]: id };
      });
    },

    updateTab(id: string, fields: Partial<Tab>): void {
      state.update((s) => ({ ...s, tabs: s.tabs.map((t) => (t.id === id ? { ...t, ...fields } : t)) }));
    },

    /** Brings back the most recently closed tab under a new id; false when none is left. */
    reopenLast(): boolean {
      const s = get(state);
      const top = s.closed[0];
      if (!top) return false;
      // Its view starts afresh (an editor loads the file again): nothing unsaved.
      const tab: Tab = { ...top, id: newId(), dirty: false, panel: s.splitEnabled ? panelOf(top) : 'left' };
      state.set({
        ...s,
        tabs: [...s.tabs, tab],
        closed: s.closed.slice(1),
        activeTabId: tab.id,
        [activeKey(panelOf(tab))]: tab.id,
      });
      return true;
    },

    /** Moves the panel's tab at position from (among that panel's tabs) to position to. */
    reorder(from: number, to: number, panel: Panel = 'left'): void {
      state.update((s) => {
        const slots: number[] = [];
        s.tabs.forEach((t, i) => panelOf(t) === panel && slots.push(i));
        if (from < 0 || from >= slots.length || to < 0 || to >= slots.length || from === to) return s;
        const mine = slots.map((i) => s.tabs[i]);
        const [moved] = mine.splice(from, 1);
        mine.splice(to, 0, moved);
        const tabs = [...s.tabs];
        slots.forEach((slot, k) => (tabs[slot] = mine[k]));
        return { ...s, tabs };
      });
    },

    moveToPanel(id: string, target: Panel): void {
      state.update((s) => {
        const tab = s.tabs.find((t) => t.id === id);
        if (!tab) return s;
        const source = panelOf(tab);
        const sourceTabs = s.tabs.filter((t) => panelOf(t) === source);
        const q = sourceTabs.findIndex((t) => t.id === id);
        const others = sourceTabs.filter((t) => t.id !== id);
        const successor = (q > 0 ? others[q - 1] : others[0])?.id ?? null;
        const next: TabState = {
          ...s,
          tabs: s.tabs.map((t) => (t.id === id ? { ...t, panel: target } : t)),
          activeTabId: id,
          focusedPanel: target,
        };
        if (source !== target && s[activeKey(source)] === id) next[activeKey(source)] = successor;
        next[activeKey(target)] = id;
        return next;
      });
    },

    /** Turning the split off first moves every right-panel tab to the left. */
    toggleSplit(): void {
      state.update((s) => {
        if (!s.splitEnabled) return { ...s, splitEnabled: true };
        return {
          ...s,
          tabs: s.tabs.map((t) => (panelOf(t) === 'right' ? { ...t, panel: 'left' as Panel } : t)),
          rightActiveTabId: null,
          focusedPanel: 'left',
          splitEnabled: false,
        };
      });
    },

    /** Makes this panel the one new tabs open in. */
    focusPanel(panel: Panel): void {
      state.update((s) => (s.focusedPanel === panel ? s : { ...s, focusedPanel: panel }));
    },

    /** Activates the open tab of this type, or opens one; for the single-instance tabs. */
    openSingle(type: TabType, title: string): void {
      const existing = get(state).tabs.find((t) => t.type === type);
      if (existing) store.activate(existing.id);
      else store.open({ hostId: '', type, title });
    },
  };
  return store;
}

/** The page's one tab store. */
export const tabStore = createTabStore();
