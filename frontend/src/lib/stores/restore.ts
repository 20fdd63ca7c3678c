// Terminal tabs across restarts, and a local terminal at start. The open
// terminal tabs (host, title, tmux session, panel) are kept in the setting
// OPEN_TABS_KEY as JSON; at the next start their hosts are connected again
// and the tabs reopened (tmux tabs reattach to their session). A host that
// fails to connect shows its error and opens nothing.

import { get } from 'svelte/store';
import { errorText, ignoring, reportError } from '../bridge/errors';
import { connect } from '../bridge/hosts';
import type { Host } from '../bridge/types';
import { hostStore } from './hosts';
import { settingsStore } from './settings';
import { tabStore, type Panel, type Tab, type TabState } from './tabs';

export const OPEN_TABS_KEY = 'openTerminalTabs';
/** Tab changes are written at most this often. */
export const SAVE_DELAY_MS = 400;

export interface SavedTab {
  hostId: string;
  title: string;
  tmuxSession?: string;
  panel: Panel;
}

/** The terminal tabs of the state, left panel first, each in its order. */
export function tabRecord(tabs: readonly Tab[]): SavedTab[] {
  const out: SavedTab[] = [];
  for (const panel of ['left', 'right'] as const) {
    for (const t of tabs) {
      if (t.type !== 'terminal' || !t.hostId || (t.panel ?? 'left') !== panel) continue;
      out.push({ hostId: t.hostId, title: t.title, panel, ...(t.tmuxSession ? { tmuxSession: t.tmuxSession } : {}) });
    }
  }
  return out;
}

export const encodeTabs = (saved: readonly SavedTab[]): string => JSON.stringify(saved);

/** The saved tabs; a value that is not such a list (or entries that are not tabs) reads as nothing. */
export function decodeTabs(text: string | undefined): SavedTab[] {
  if (!text) return [];
  let v: unknown;
  try {
    v = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(v)) return [];
  const out: SavedTab[] = [];
  for (const e of v) {
    if (!e || typeof e !== 'object') continue;
    const { hostId, title, tmuxSession, panel } = e as Record<string, unknown>;
    if (typeof hostId !== 'string' || !hostId || typeof title !== 'string') continue;
    out.push({
      hostId,
      title,
      panel: panel === 'right' ? 'right' : 'left',
      ...(typeof tmuxSession === 'string' && tmuxSession ? { tmuxSession } : {}),
    });
  }
  return out;
}

export interface RestoreDeps {
  findHost(id: string): Host | undefined;
  connect(hostId: string): Promise<void>;
  setConnected(hostId: string, flag: boolean): void;
  openTab(fields: { type: 'terminal'; hostId: string; title: string; panel: Panel; tmuxSession?: string }): string;
  splitEnabled(): boolean;
  enableSplit(): void;
  reportError(context: string, err: unknown): void;
}

/**
 * Connects each saved host once (in the order of its first tab) and reopens
 * its tabs; hosts that no longer exist are skipped, a failed connect is
 * reported and opens nothing. Resolves with the number of tabs opened.
 */
export async function restoreTabs(saved: readonly SavedTab[], deps: RestoreDeps): Promise<number> {
  const byHost = new Map<string, SavedTab[]>();
  for (const t of saved) {
    if (!deps.findHost(t.hostId)) continue;
    byHost.set(t.hostId, [...(byHost.get(t.hostId) ?? []), t]);
  }
  const results = await Promise.all(
    [...byHost.keys()].map(async (id) => {
      try {
        await deps.connect(id);
        deps.setConnected(id, true);
        return true;
      } catch (err) {
        const host = deps.findHost(id);
        deps.reportError(`connect ${host?.name ?? id}`, errorText(err) ? err : new Error('connection failed'));
        return false;
      }
    }),
  );
  const ok = new Set([...byHost.keys()].filter((_, i) => results[i]));
  let opened = 0;
  for (const t of saved) {
    if (!ok.has(t.hostId)) continue;
    if (t.panel === 'right' && !deps.splitEnabled()) deps.enableSplit();
    deps.openTab({ type: 'terminal', hostId: t.hostId, title: t.title, panel: t.panel, ...(t.tmuxSession ? { tmuxSession: t.tmuxSession } : {}) });
    opened++;
  }
  return opened;
}

/** Writes the terminal tabs whenever they change (at most every delayMs); returns the function that stops. */
export function recordOpenTabs(
  tabs: { subscribe(fn: (s: TabState) => void): () => void },
  save: (key: string, value: string) => Promise<void>,
  initial: string,
  delayMs = SAVE_DELAY_MS,
): () => void {
  let last = initial;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let pending = '';
  const flush = () => {
    timer = null;
    if (pending === last) return;
    const value = pending;
    save(OPEN_TABS_KEY, value).then(() => (last = value), ignoring('record the open terminal tabs'));
  };
  const off = tabs.subscribe((s) => {
    pending = encodeTabs(tabRecord(s.tabs));
    if (pending !== last && timer === null) timer = setTimeout(flush, delayMs);
  });
  return () => {
    off();
    if (timer !== null) {
      clearTimeout(timer);
      flush();
    }
  };
}

let started = false;

/**
 * What the page does once its data is loaded, once per page load: reopen the
 * saved terminal tabs when "restoreTabsOnStart" is on, else (or when none
 * could be opened) a local terminal when "autoOpenTerminal" is on; then keep
 * the record of the open tabs current.
 */
export async function runStartupTabs(): Promise<void> {
  if (started) return;
  started = true;
  const savedText = settingsStore.value(OPEN_TABS_KEY) ?? '';
  let opened = 0;
  if (get(settingsStore.restoreTabsOnStart)) {
    opened = await restoreTabs(decodeTabs(savedText), {
      findHost: (id) => hostStore.find(id),
      connect,
      setConnected: hostStore.setConnected,
      openTab: (fields) => tabStore.open(fields),
      splitEnabled: () => tabStore.snapshot().splitEnabled,
      enableSplit: () => tabStore.toggleSplit(),
      reportError,
    });
  }
  if (opened === 0 && get(settingsStore.autoOpenTerminal) && tabStore.snapshot().tabs.length === 0) {
    const local = get(hostStore.hosts).find((h) => h.auth_type === 'local');
    if (local) {
      try {
        await connect(local.id);
        hostStore.setConnected(local.id, true);
        tabStore.open({ type: 'terminal', hostId: local.id, title: local.name });
      } catch (err) {
        reportError('open a local terminal', err);
      }
    }
  }
  recordOpenTabs(tabStore, (k, v) => settingsStore.set(k, v), savedText);
}
