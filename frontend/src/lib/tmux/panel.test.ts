import { get, writable } from 'svelte/store';
import { describe, expect, it, vi } from 'vitest';
import type { Host, TmuxSession } from '../bridge/types';
import { createTmuxStore } from '../stores/tmux';
import { memoryStorage } from './memoryStorage';
import { CACHE_PREFIX } from './cache';
import { createTmuxPanel, type TmuxPanelDeps } from './panel';

const host = (id: string, name: string, auth_type: Host['auth_type'] = 'password'): Host =>
  ({ id, name, host: 'x', port: 22, username: 'u', auth_type, favorite: false, sort_order: 0, locked: false, tmux_auto_attach: false }) as Host;

const NOW = 1_700_000_000_000;
const flush = () => new Promise((r) => setTimeout(r, 0));

function setup(opts: { cache?: Record<string, unknown>; available?: Record<string, boolean>; sessions?: Record<string, TmuxSession[]> } = {}) {
  const hosts = writable([host('h1', 'web-1'), host('h2', 'db-1'), host('local', 'laptop', 'local')]);
  const connectedIds = writable(new Set<string>());
  const storage = memoryStorage(Object.fromEntries(Object.entries(opts.cache ?? {}).map(([id, v]) => [CACHE_PREFIX + id, JSON.stringify(v)])));
  const tmux = createTmuxStore();
  const sessions = opts.sessions ?? { h1: [{ name: 'main', windows: 2, created: NOW / 1000 - 90, attached: true }], h2: [] };
  const api = {
    tmuxAvailable: vi.fn(async (id: string) => opts.available?.[id] ?? true),
    tmuxListSessions: vi.fn(async (id: string) => sessions[id] ?? []),
    tmuxNewSession: vi.fn(async (id: string, name: string) => {
      (sessions[id] ??= []).push({ name, windows: 1, created: NOW / 1000, attached: false });
    }),
    tmuxRenameSession: vi.fn(async () => {}),
    tmuxKillSession: vi.fn(async () => {}),
    connect: vi.fn(async () => {}),
  };
  const tabs = { open: vi.fn() };
  const confirmKill = vi.fn(async () => true);
  const setConnected = (id: string, flag: boolean) =>
    connectedIds.update((s) => {
      const n = new Set(s);
      if (flag) n.add(id);
      else n.delete(id);
      return n;
    });
  const deps: Partial<TmuxPanelDeps> & Pick<TmuxPanelDeps, 'confirmKill'> = {
    api,
    hosts: { hosts, connectedIds, load: vi.fn(async () => {}), setConnected },
    tmux,
    tabs,
    storage,
    confirmKill,
    now: () => NOW,
  };
  const panel = createTmuxPanel(deps);
  const entry = (id: string) => get(panel.entries).find((e) => e.id === id);
  return { panel, api, tabs, storage, tmux, setConnected, connectedIds, confirmKill, entry };
}

describe('tmux panel: following connections', () => {
  it('adds a connected host, asks availability once, lists and caches its sessions', async () => {
    const t = setup();
    await t.panel.start();
    t.setConnected('h1', true);
    t.setConnected('local', true);
    await flush();
    expect(get(t.panel.entries).map((e) => e.id)).toEqual(['h1']);
    expect(t.entry('h1')).toMatchObject({ hostName: 'web-1', isLive: true, loading: false, tmuxAvailable: true, cachedAt: NOW });
    expect(t.tmux.isAvailable('h1')).toBe(true);
    expect(JSON.parse(t.storage.map.get(`${CACHE_PREFIX}h1`)!)).toEqual({
      hostName: 'web-1',
      sessions: [{ name: 'main', windows: 2, created: NOW / 1000 - 90, attached: true }],
      cachedAt: NOW,
    });
  });

  it('keeps a disconnected host that has a cache item (muted), and removes one that has none', async () => {
    const t = setup();
    await t.panel.start();
    t.setConnected('h1', true);
    await flush();
    t.storage.map.delete(`${CACHE_PREFIX}h2`);
    t.tmux.setAvailable('h2', false);
    t.setConnected('h2', true);
    await flush();
    expect(t.entry('h2')).toMatchObject({ tmuxAvailable: false, loading: false });
    expect(t.api.tmuxAvailable).toHaveBeenCalledTimes(1);
    t.setConnected('h1', false);
    t.setConnected('h2', false);
    expect(t.entry('h1')).toMatchObject({ isLive: false, loading: false, connecting: false });
    expect(t.entry('h1')?.sessions).toHaveLength(1);
    expect(t.entry('h2')).toBeUndefined();
  });

  it('shows cached sessions of hosts that are not connected at start, not live', async () => {
    const t = setup({
      cache: {
        h2: { hostName: 'db-old-name', sessions: [{ name: 'jobs', windows: 1, created: 5, attached: true }], cachedAt: NOW - 7200_000 },
        gone: { hostName: 'deleted-host', sessions: [], cachedAt: NOW - 30_000 },
      },
    });
    t.storage.map.set(`${CACHE_PREFIX}bad`, '{not json');
    await t.panel.start();
    expect(get(t.panel.entries).map((e) => [e.id, e.hostName, e.isLive, e.tmuxAvailable, e.host?.name ?? null])).toEqual([
      ['h2', 'db-old-name', false, true, 'db-1'],
      ['gone', 'deleted-host', false, true, null],
    ]);
    // Connecting it takes the host's current name and goes live.
    t.setConnected('h2', true);
    expect(t.entry('h2')).toMatchObject({ hostName: 'db-1', loading: true, isLive: false });
    await flush();
    expect(t.entry('h2')).toMatchObject({ isLive: true, sessions: [] });
  });

  it('marks tmux missing when the availability question fails, without recording it in the store', async () => {
    const t = setup();
    t.api.tmuxAvailable.mockRejectedValueOnce(new Error('command failed: exit status 127 — sh: 1: bad'));
    await t.panel.start();
    t.setConnected('h1', true);
    await flush();
    expect(t.entry('h1')).toMatchObject({ tmuxAvailable: false, loading: false, error: 'command failed: exit status 127 — sh: 1: bad' });
    expect(t.tmux.isAvailable('h1')).toBeUndefined();
  });
});

describe('tmux panel: actions', () => {
  it('attaches with the entry name and the session; refresh lists live entries only', async () => {
    const t = setup({ cache: { h2: { hostName: 'db-1', sessions: [], cachedAt: NOW } } });
    await t.panel.start();
    t.setConnected('h1', true);
    await flush();
    t.panel.attach('h1', 'main');
    expect(t.tabs.open).toHaveBeenCalledWith({ type: 'terminal', hostId: 'h1', title: 'web-1 › main', tmuxSession: 'main' });
    t.api.tmuxListSessions.mockClear();
    t.panel.refresh();
    await flush();
    expect(t.api.tmuxListSessions.mock.calls).toEqual([['h1']]);
  });

  it('renames trimmed; the same name or blanks call nothing', async () => {
    const t = setup();
    await t.panel.start();
    t.setConnected('h1', true);
    await flush();
    for (const value of ['main', '   ', ' main ']) {
      t.panel.startRename('h1', 'main');
      t.panel.setRenameValue('h1', value);
      await t.panel.submitRename('h1');
      expect(t.entry('h1')?.renaming).toBeNull();
    }
    expect(t.api.tmuxRenameSession).not.toHaveBeenCalled();
    t.panel.startRename('h1', 'main');
    t.panel.setRenameValue('h1', '  work ');
    await t.panel.submitRename('h1');
    expect(t.api.tmuxRenameSession).toHaveBeenCalledWith('h1', 'main', 'work');
    t.api.tmuxRenameSession.mockRejectedValueOnce(new Error("command failed: exit status 1 — can't find session: nope"));
    t.panel.startRename('h1', 'nope');
    t.panel.setRenameValue('h1', 'x');
    await t.panel.submitRename('h1');
    expect(t.entry('h1')).toMatchObject({ busy: false, error: "command failed: exit status 1 — can't find session: nope" });
  });

  it('kills only after the question is answered yes', async () => {
    const t = setup();
    await t.panel.start();
    t.setConnected('h1', true);
    await flush();
    t.confirmKill.mockResolvedValueOnce(false);
    await t.panel.kill('h1', 'main');
    expect(t.api.tmuxKillSession).not.toHaveBeenCalled();
    await t.panel.kill('h1', 'main');
    expect(t.confirmKill).toHaveBeenLastCalledWith('web-1', 'main');
    expect(t.api.tmuxKillSession).toHaveBeenCalledWith('h1', 'main');
  });

  it('connects from the row; a failure shows its text unchanged', async () => {
    const t = setup({ cache: { h1: { hostName: 'web-1', sessions: [], cachedAt: NOW } } });
    await t.panel.start();
    t.api.connect.mockRejectedValueOnce(new Error('UNKNOWN_HOST:SHA256:abc'));
    await t.panel.connect('h1');
    expect(t.entry('h1')).toMatchObject({ connecting: false, connectError: 'UNKNOWN_HOST:SHA256:abc' });
    await t.panel.connect('h1');
    expect(get(t.connectedIds).has('h1')).toBe(true);
    await flush();
    expect(t.entry('h1')).toMatchObject({ isLive: true, connecting: false, connectError: '' });
  });

  it('creates "main" when the name is empty, connecting first, and opens an attached tab', async () => {
    const t = setup();
    await t.panel.start();
    expect(t.panel.formHosts([host('h1', 'web-1'), host('h2', 'db-1'), host('local', 'laptop', 'local')], new Set(['h1']), { h2: false })).toEqual([
      { id: 'h1', label: 'web-1' },
    ]);
    expect(t.panel.formHosts([host('h2', 'db-1')], new Set(), {})).toEqual([{ id: 'h2', label: 'db-1 (not connected)' }]);
    t.panel.toggleNewForm();
    t.panel.setFormHost('h2');
    t.panel.setFormName('   ');
    await t.panel.submitNewSession();
    expect(t.api.connect).toHaveBeenCalledWith('h2');
    expect(t.api.tmuxNewSession).toHaveBeenCalledWith('h2', 'main');
    expect(get(t.connectedIds).has('h2')).toBe(true);
    expect(t.tabs.open).toHaveBeenCalledWith({ type: 'terminal', hostId: 'h2', title: 'db-1 › main', tmuxSession: 'main' });
    expect(get(t.panel.form)).toMatchObject({ shown: false, name: '', busy: false, error: '' });

    t.panel.toggleNewForm();
    t.api.tmuxNewSession.mockRejectedValueOnce(new Error('command failed: exit status 1 — duplicate session: main'));
    t.panel.setFormName('main');
    await t.panel.submitNewSession();
    expect(get(t.panel.form)).toMatchObject({ shown: true, busy: false, error: 'command failed: exit status 1 — duplicate session: main' });
  });
});
