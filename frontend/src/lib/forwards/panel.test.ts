import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ActiveForward, ForwardConfig, ForwardStats } from '../bridge/types';
import { createForwardsPanel, createNotice, NOTICE_MS, STATS_INTERVAL_MS, type ForwardsApi } from './panel';

const def = (over: Partial<ForwardConfig> = {}): ForwardConfig => ({
  id: 'd1',
  host_id: 'h1',
  direction: 'local',
  local_port: 8080,
  remote_host: 'db',
  remote_port: 5432,
  auto_start: false,
  ...over,
});

function fakeApi(over: Partial<ForwardsApi> = {}) {
  const saved: ForwardConfig[] = [def()];
  const active: ActiveForward[] = [];
  const api: ForwardsApi & { calls: string[] } = {
    calls: [],
    listForwards: vi.fn(async () => saved.map((d) => ({ ...d }))),
    listActiveForwards: vi.fn(async () => active.map((a) => ({ ...a }))),
    startForward: vi.fn(async (_h: string, cfg: ForwardConfig) => {
      active.push({ fwd_id: `h1-fwd-${active.length + 1}`, config: cfg });
      return `h1-fwd-${active.length}`;
    }),
    stopForward: vi.fn(async (id: string) => {
      const i = active.findIndex((a) => a.fwd_id === id);
      if (i >= 0) active.splice(i, 1);
    }),
    saveForward: vi.fn(async (cfg: ForwardConfig) => {
      const id = cfg.id || 'new-id';
      const i = saved.findIndex((d) => d.id === id);
      if (i >= 0) saved[i] = { ...cfg, id };
      else saved.push({ ...cfg, id });
      return id;
    }),
    deleteForward: vi.fn(async (id: string) => {
      const i = saved.findIndex((d) => d.id === id);
      if (i >= 0) saved.splice(i, 1);
    }),
    forwardStats: vi.fn(async (): Promise<ForwardStats[]> => active.map((a) => ({ fwd_id: a.fwd_id, connections: 1, bytes_out: 10, bytes_in: 20 }))),
    ...over,
  };
  return { api, saved, active };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('notice line', () => {
  it('clears 3 s after it was shown; a second notice replaces the first and stays a full 3 s', () => {
    const n = createNotice();
    n.show('Forward started');
    vi.advanceTimersByTime(2000);
    n.show('Could not stop: boom', true);
    expect(get(n)).toEqual({ text: 'Could not stop: boom', error: true });
    vi.advanceTimersByTime(NOTICE_MS - 1);
    expect(get(n)?.text).toBe('Could not stop: boom');
    vi.advanceTimersByTime(1);
    expect(get(n)).toBeNull();
  });
});

describe('forwards panel', () => {
  it('loads both lists; a failure keeps them and shows the error notice', async () => {
    const { api } = fakeApi();
    const p = createForwardsPanel('h1', { api });
    await p.load();
    expect(get(p.state).saved).toHaveLength(1);
    api.listActiveForwards = vi.fn(async () => {
      throw new Error('not connected to host h1');
    });
    await p.load();
    expect(get(p.state).saved).toHaveLength(1);
    expect(get(p.state).loading).toBe(false);
    expect(get(p.notice)).toEqual({ text: 'Failed to load forwards: not connected to host h1', error: true });
  });

  it('starts and stops with their notices, and reports failures with their prefixes', async () => {
    const { api } = fakeApi();
    const p = createForwardsPanel('h1', { api });
    await p.load();
    await p.start(get(p.state).saved[0]);
    expect(api.startForward).toHaveBeenCalledWith('h1', def());
    expect(get(p.state).active).toHaveLength(1);
    expect(get(p.notice)?.text).toBe('Forward started');
    await p.stop('h1-fwd-1');
    expect(get(p.state).active).toHaveLength(0);
    expect(get(p.notice)?.text).toBe('Forward stopped');

    api.startForward = vi.fn(async () => {
      throw new Error('not connected to host h1');
    });
    await p.start(def());
    expect(get(p.notice)).toEqual({ text: 'Could not start: not connected to host h1', error: true });
    api.stopForward = vi.fn(async () => {
      throw new Error('gone');
    });
    await p.stop('x');
    expect(get(p.notice)).toEqual({ text: 'Could not stop: gone', error: true });
  });

  it('deletes after Confirm; a failure keeps the row pending', async () => {
    const { api, saved } = fakeApi();
    const p = createForwardsPanel('h1', { api });
    await p.load();
    p.askDelete('d1');
    p.cancelDelete();
    expect(get(p.state).pendingDelete).toBeNull();
    p.askDelete('d1');
    const failing = api.deleteForward;
    api.deleteForward = vi.fn(async () => {
      throw new Error('database is locked');
    });
    await p.confirmDelete('d1');
    expect(get(p.state).pendingDelete).toBe('d1');
    expect(get(p.notice)).toEqual({ text: 'Delete failed: database is locked', error: true });
    api.deleteForward = failing;
    await p.confirmDelete('d1');
    expect(saved).toHaveLength(0);
    expect(get(p.state).pendingDelete).toBeNull();
    expect(get(p.state).saved).toHaveLength(0);
    expect(get(p.notice)?.text).toBe('Deleted');
  });

  it('saves a new definition and restores the initial form; edits keep the id', async () => {
    const { api, saved } = fakeApi();
    const p = createForwardsPanel('h1', { api });
    p.openNew();
    p.setForm({ remoteHost: 'db' });
    await p.save();
    expect(get(p.state).formError).toBe('Local port must be 1–65535.');
    expect(api.saveForward).not.toHaveBeenCalled();
    p.setForm({ localHost: '', localPort: ' 3307', remotePort: '3306' });
    await p.save();
    expect(saved.at(-1)).toMatchObject({ id: 'new-id', local_host: '127.0.0.1', local_port: 3307, remote_port: 3306 });
    expect(get(p.state).formOpen).toBe(false);
    expect(get(p.state).form.localHost).toBe('127.0.0.1');
    expect(get(p.notice)?.text).toBe('Port forward saved');

    p.edit(saved[0]);
    expect(get(p.state).editingId).toBe('d1');
    p.setForm({ label: 'web' });
    await p.save();
    expect(saved[0]).toMatchObject({ id: 'd1', label: 'web' });
    expect(saved).toHaveLength(2);
    expect(get(p.notice)?.text).toBe('Port forward updated');
  });

  it('shows a failed save in the form and keeps it open', async () => {
    const { api } = fakeApi({
      saveForward: vi.fn(async () => {
        throw new Error('save forward: disk full');
      }),
    });
    const p = createForwardsPanel('h1', { api });
    p.openNew();
    p.setForm({ remoteHost: 'db', localPort: '1', remotePort: '2' });
    await p.save();
    expect(get(p.state)).toMatchObject({ formOpen: true, saving: false, formError: 'save forward: disk full' });
  });

  it('asks before saving a forward that listens beyond loopback', async () => {
    const { api } = fakeApi();
    const answers = [false, true];
    const confirmExposure = vi.fn(async () => answers.shift() ?? false);
    const p = createForwardsPanel('h1', { api, confirmExposure });
    p.openNew();
    p.setForm({ localHost: '0.0.0.0', remoteHost: 'db', localPort: '8000', remotePort: '80' });
    await p.save();
    expect(api.saveForward).not.toHaveBeenCalled();
    expect(get(p.state).formOpen).toBe(true);
    await p.save();
    expect(api.saveForward).toHaveBeenCalledTimes(1);
    p.openNew();
    p.setForm({ remoteHost: 'db', localPort: '8001', remotePort: '80' });
    await p.save();
    expect(confirmExposure).toHaveBeenCalledTimes(2);
  });

  it('drops the running forwards at once when the host disconnects', async () => {
    const { api, active } = fakeApi();
    const p = createForwardsPanel('h1', { api });
    await p.load();
    await p.start(def());
    active.length = 0;
    api.listActiveForwards = vi.fn(() => new Promise<ActiveForward[]>(() => {}));
    p.connectionChanged(false);
    expect(get(p.state).active).toEqual([]);
  });

  it('reads the counters every 2 s while polling is on, and reloads when the running set changed', async () => {
    const { api, active } = fakeApi();
    const p = createForwardsPanel('h1', { api });
    await p.load();
    p.setStatsPolling(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(api.forwardStats).toHaveBeenCalledTimes(1);
    // A forward the back end started on its own shows up in the counters first.
    active.push({ fwd_id: 'h1-fwd-9', config: def() });
    await vi.advanceTimersByTimeAsync(STATS_INTERVAL_MS);
    expect(api.forwardStats).toHaveBeenCalledTimes(2);
    expect(get(p.state).active.map((a) => a.fwd_id)).toEqual(['h1-fwd-9']);
    expect(get(p.state).stats['h1-fwd-9']).toEqual({ fwd_id: 'h1-fwd-9', connections: 1, bytes_out: 10, bytes_in: 20 });
    // A start reads the figures at once.
    await p.start(def({ local_port: 9000 }));
    await vi.advanceTimersByTimeAsync(0);
    expect(api.forwardStats).toHaveBeenCalledTimes(3);
    p.setStatsPolling(false);
    await vi.advanceTimersByTimeAsync(STATS_INTERVAL_MS * 3);
    expect(api.forwardStats).toHaveBeenCalledTimes(3);
    p.dispose();
  });
});
