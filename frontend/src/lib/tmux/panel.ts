// The sidebar's tmux panel: one entry per host with its sessions (live from
// the host, or the last known ones from the cache), and the new-session form.
// TmuxSidebarView.svelte and TmuxPanel.svelte draw it.

import { get, writable, type Readable } from 'svelte/store';
import { errorText } from '../bridge/errors';
import { connect as connectHost } from '../bridge/hosts';
import * as tmuxApi from '../bridge/tmux';
import type { Host, TmuxSession } from '../bridge/types';
import { hostStore } from '../stores/hosts';
import { tabStore } from '../stores/tabs';
import { tmuxStore } from '../stores/tmux';
import { cachedHostIds, defaultStorage, readCache, writeCache, type StorageLike } from './cache';

export interface TmuxEntry {
  id: string;
  hostName: string;
  host: Host | null;
  sessions: TmuxSession[];
  loading: boolean;
  connecting: boolean;
  connectError: string;
  /** true, false, or null while unknown. */
  tmuxAvailable: boolean | null;
  isLive: boolean;
  cachedAt: number | null;
  error: string;
  renaming: string | null;
  renameValue: string;
  collapsed: boolean;
  busy: boolean;
}

export interface NewSessionForm {
  shown: boolean;
  hostId: string | null;
  name: string;
  busy: boolean;
  error: string;
}

export interface TmuxPanelDeps {
  api: {
    tmuxAvailable(hostId: string): Promise<boolean>;
    tmuxListSessions(hostId: string): Promise<TmuxSession[]>;
    tmuxNewSession(hostId: string, name: string): Promise<void>;
    tmuxRenameSession(hostId: string, from: string, to: string): Promise<void>;
    tmuxKillSession(hostId: string, name: string): Promise<void>;
    connect(hostId: string): Promise<void>;
  };
  hosts: {
    hosts: Readable<Host[]>;
    connectedIds: Readable<Set<string>>;
    load(): Promise<void>;
    setConnected(id: string, flag: boolean): void;
  };
  tmux: Pick<typeof tmuxStore, 'isAvailable' | 'setAvailable'>;
  tabs: { open(fields: { type: string; hostId: string; title: string; tmuxSession: string }): unknown };
  storage: StorageLike | null;
  /** Asked before a kill; true goes on. */
  confirmKill(hostName: string, session: string): Promise<boolean>;
  now(): number;
}

const defaults = (): Omit<TmuxPanelDeps, 'confirmKill'> => ({
  api: { ...tmuxApi, connect: connectHost },
  hosts: hostStore,
  tmux: tmuxStore,
  tabs: tabStore,
  storage: defaultStorage(),
  now: () => Date.now(),
});

const isLocal = (h: Host | undefined) => h?.auth_type === 'local';

export const DEFAULT_SESSION = 'main';

function newEntry(id: string, fields: Partial<TmuxEntry>): TmuxEntry {
  return {
    id,
    hostName: id,
    host: null,
    sessions: [],
    loading: false,
    connecting: false,
    connectError: '',
    tmuxAvailable: null,
    isLive: false,
    cachedAt: null,
    error: '',
    renaming: null,
    renameValue: '',
    collapsed: false,
    busy: false,
    ...fields,
  };
}

export function createTmuxPanel(over: Partial<TmuxPanelDeps> & Pick<TmuxPanelDeps, 'confirmKill'>) {
  const deps: TmuxPanelDeps = { ...defaults(), ...over };
  const entries = writable<TmuxEntry[]>([]);
  const form = writable<NewSessionForm>({ shown: false, hostId: null, name: '', busy: false, error: '' });
  let seen = new Set<string>();
  let stopFollowing: (() => void) | undefined;
  let disposed = false;

  const findHost = (id: string) => get(deps.hosts.hosts).find((h) => h.id === id);
  const entry = (id: string) => get(entries).find((e) => e.id === id);
  const patch = (id: string, p: Partial<TmuxEntry>) =>
    entries.update((all) => all.map((e) => (e.id === id ? { ...e, ...p } : e)));

  async function listSessions(id: string): Promise<void> {
    patch(id, { loading: true, error: '' });
    try {
      const sessions = (await deps.api.tmuxListSessions(id)) ?? [];
      const e = entry(id);
      const cachedAt = deps.now();
      if (e) writeCache(deps.storage, id, { hostName: e.hostName, sessions, cachedAt });
      patch(id, { sessions, loading: false, isLive: true, cachedAt });
    } catch (err) {
      patch(id, { error: errorText(err), loading: false });
    }
  }

  async function checkAvailability(id: string): Promise<void> {
    const known = deps.tmux.isAvailable(id);
    if (known === false) {
      patch(id, { tmuxAvailable: false, loading: false });
      return;
    }
    try {
      const available = known ?? (await deps.api.tmuxAvailable(id));
      deps.tmux.setAvailable(id, available);
      patch(id, { tmuxAvailable: available });
      if (available) await listSessions(id);
      else patch(id, { loading: false });
    } catch (err) {
      // Not recorded in the store: the host list keeps its tmux items.
      patch(id, { tmuxAvailable: false, loading: false, error: errorText(err) });
    }
  }

  function follow(ids: Set<string>): void {
    const before = seen;
    seen = new Set(ids);
    for (const id of ids) {
      if (before.has(id)) continue;
      const host = findHost(id);
      if (!host || isLocal(host)) continue;
      if (entry(id)) {
        patch(id, { host, hostName: host.name, loading: true, connecting: false, connectError: '', isLive: false });
      } else {
        const cached = readCache(deps.storage, id);
        entries.update((all) => [
          ...all,
          newEntry(id, { host, hostName: host.name, sessions: cached?.sessions ?? [], cachedAt: cached?.cachedAt ?? null, loading: true }),
        ]);
      }
      void checkAvailability(id);
    }
    for (const id of before) {
      if (ids.has(id)) continue;
      if (readCache(deps.storage, id)) patch(id, { isLive: false, loading: false, connecting: false });
      else entries.update((all) => all.filter((e) => e.id !== id));
    }
  }

  async function start(): Promise<void> {
    if (get(deps.hosts.hosts).length === 0) await deps.hosts.load();
    if (disposed) return;
    const connected = get(deps.hosts.connectedIds);
    for (const id of cachedHostIds(deps.storage)) {
      if (entry(id) || connected.has(id)) continue;
      const cached = readCache(deps.storage, id);
      if (!cached) continue;
      entries.update((all) => [
        ...all,
        newEntry(id, {
          hostName: cached.hostName,
          sessions: cached.sessions,
          cachedAt: cached.cachedAt,
          host: findHost(id) ?? null,
          tmuxAvailable: true,
        }),
      ]);
    }
    stopFollowing = deps.hosts.connectedIds.subscribe(follow);
  }

  async function connectEntry(id: string): Promise<void> {
    patch(id, { connecting: true, connectError: '' });
    try {
      await deps.api.connect(id);
      deps.hosts.setConnected(id, true);
    } catch (err) {
      patch(id, { connecting: false, connectError: errorText(err) });
    }
  }

  function attach(id: string, session: string): void {
    const e = entry(id);
    if (!e) return;
    deps.tabs.open({ type: 'terminal', hostId: id, title: `${e.hostName} › ${session}`, tmuxSession: session });
  }

  async function submitRename(id: string): Promise<void> {
    const e = entry(id);
    if (!e) return;
    const old = e.renaming;
    const next = e.renameValue.trim();
    if (!old || next === '' || next === old) {
      patch(id, { renaming: null });
      return;
    }
    patch(id, { busy: true, renaming: null });
    try {
      await deps.api.tmuxRenameSession(id, old, next);
      await listSessions(id);
    } catch (err) {
      patch(id, { error: errorText(err) });
    } finally {
      patch(id, { busy: false });
    }
  }

  async function kill(id: string, session: string): Promise<void> {
    const e = entry(id);
    if (!e || !(await deps.confirmKill(e.hostName, session))) return;
    patch(id, { busy: true });
    try {
      await deps.api.tmuxKillSession(id, session);
      await listSessions(id);
    } catch (err) {
      patch(id, { error: errorText(err) });
    } finally {
      patch(id, { busy: false });
    }
  }

  /** Hosts offered by the new-session form: not the local host, and not known to lack tmux. */
  function formHosts(hosts: Host[], connected: Set<string>, availability: Record<string, boolean>) {
    return hosts
      .filter((h) => !isLocal(h) && availability[h.id] !== false)
      .map((h) => ({ id: h.id, label: connected.has(h.id) ? h.name : `${h.name} (not connected)` }));
  }

  function toggleNewForm(): void {
    form.update((f) => ({ ...f, shown: !f.shown, name: '', error: '' }));
  }

  async function submitNewSession(): Promise<void> {
    const f = get(form);
    const id = f.hostId;
    if (!id || f.busy) return;
    const name = f.name.trim() || DEFAULT_SESSION;
    form.update((v) => ({ ...v, busy: true, error: '' }));
    try {
      const wasConnected = get(deps.hosts.connectedIds).has(id);
      if (!wasConnected) await deps.api.connect(id);
      await deps.api.tmuxNewSession(id, name);
      if (!wasConnected) deps.hosts.setConnected(id, true);
      deps.tabs.open({ type: 'terminal', hostId: id, title: `${findHost(id)?.name ?? id} › ${name}`, tmuxSession: name });
      form.update((v) => ({ ...v, name: '', shown: false }));
      if (entry(id)) await listSessions(id);
    } catch (err) {
      form.update((v) => ({ ...v, error: errorText(err) }));
    } finally {
      form.update((v) => ({ ...v, busy: false }));
    }
  }

  return {
    entries: { subscribe: entries.subscribe } as Readable<TmuxEntry[]>,
    form: { subscribe: form.subscribe } as Readable<NewSessionForm>,
    start,
    /** Lists again every entry that is live and has tmux. */
    refresh(): void {
      for (const e of get(entries)) if (e.isLive && e.tmuxAvailable === true) void listSessions(e.id);
    },
    listSessions,
    connect: connectEntry,
    attach,
    toggleCollapsed: (id: string) => entries.update((all) => all.map((e) => (e.id === id ? { ...e, collapsed: !e.collapsed } : e))),
    startRename: (id: string, session: string) => patch(id, { renaming: session, renameValue: session }),
    setRenameValue: (id: string, value: string) => patch(id, { renameValue: value }),
    cancelRename: (id: string) => patch(id, { renaming: null }),
    submitRename,
    kill,
    formHosts,
    toggleNewForm,
    setFormHost: (hostId: string | null) => form.update((v) => ({ ...v, hostId })),
    setFormName: (name: string) => form.update((v) => ({ ...v, name })),
    submitNewSession,
    dispose(): void {
      disposed = true;
      stopFollowing?.();
    },
  };
}

export type TmuxPanel = ReturnType<typeof createTmuxPanel>;
