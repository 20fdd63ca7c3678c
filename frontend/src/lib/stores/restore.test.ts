import { writable } from 'svelte/store';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Host } from '../bridge/types';
import { decodeTabs, encodeTabs, OPEN_TABS_KEY, recordOpenTabs, restoreTabs, tabRecord, type SavedTab } from './restore';
import { initialTabState, type Tab, type TabState } from './tabs';

const tab = (id: string, fields: Partial<Tab>): Tab => ({ id, type: 'terminal', title: id, hostId: 'h1', dirty: false, ...fields });

afterEach(() => vi.useRealTimers());

describe('the tab record', () => {
  it('keeps terminal tabs only, left panel first, with their tmux session', () => {
    const tabs = [
      tab('a', { panel: 'right', title: 'db' , hostId: 'h2' }),
      tab('b', { title: 'web › main', tmuxSession: 'main' }),
      tab('c', { type: 'sftp' }),
      tab('d', { type: 'home', hostId: '' }),
    ];
    expect(tabRecord(tabs)).toEqual([
      { hostId: 'h1', title: 'web › main', tmuxSession: 'main', panel: 'left' },
      { hostId: 'h2', title: 'db', panel: 'right' },
    ]);
  });

  it('reads back what it wrote', () => {
    const saved: SavedTab[] = [{ hostId: 'h1', title: 'web', panel: 'left' }, { hostId: 'h2', title: 'x', tmuxSession: 's', panel: 'right' }];
    expect(decodeTabs(encodeTabs(saved))).toEqual(saved);
  });

  it.each(['', 'not json', '{"hostId":"h1"}', '[1,null,"x"]', '[{"title":"no host"}]'])('ignores the corrupt value %j', (text) => {
    expect(decodeTabs(text)).toEqual([]);
  });

  it('keeps the good entries of a partly damaged list', () => {
    expect(decodeTabs('[{"hostId":"h1","title":"a","panel":"sideways"},{"hostId":5}]')).toEqual([{ hostId: 'h1', title: 'a', panel: 'left' }]);
  });

  it('is written when the terminal tabs change, not for other tabs', async () => {
    vi.useFakeTimers();
    const state = writable<TabState>(initialTabState());
    const save = vi.fn(async () => {});
    const off = recordOpenTabs(state, save, '[]', 100);
    state.set({ ...initialTabState(), tabs: [tab('a', { type: 'home', hostId: '' })] });
    vi.advanceTimersByTime(100);
    expect(save).not.toHaveBeenCalled();
    state.set({ ...initialTabState(), tabs: [tab('a', { title: 'web' })] });
    vi.advanceTimersByTime(100);
    expect(save).toHaveBeenCalledWith(OPEN_TABS_KEY, '[{"hostId":"h1","title":"web","panel":"left"}]');
    off();
  });
});

describe('restoreTabs', () => {
  const hosts: Record<string, Host> = {
    h1: { id: 'h1', name: 'web' } as Host,
    h2: { id: 'h2', name: 'db' } as Host,
  };
  function deps(failing: string[] = []) {
    let split = false;
    return {
      findHost: (id: string) => hosts[id],
      connect: vi.fn(async (id: string) => {
        if (failing.includes(id)) throw new Error('connection refused');
      }),
      setConnected: vi.fn(),
      openTab: vi.fn((_fields: unknown) => 'id'),
      splitEnabled: () => split,
      enableSplit: vi.fn(() => (split = true)),
      reportError: vi.fn(),
    };
  }

  it('connects each host once and reopens its tabs, tmux ones with their session', async () => {
    const d = deps();
    const n = await restoreTabs(
      [
        { hostId: 'h1', title: 'web', panel: 'left' },
        { hostId: 'h1', title: 'web › main', tmuxSession: 'main', panel: 'left' },
        { hostId: 'h2', title: 'db', panel: 'right' },
        { hostId: 'gone', title: 'old', panel: 'left' },
      ],
      d,
    );
    expect(n).toBe(3);
    expect(d.connect.mock.calls).toEqual([['h1'], ['h2']]);
    expect(d.openTab.mock.calls.map((c) => c[0])).toEqual([
      { type: 'terminal', hostId: 'h1', title: 'web', panel: 'left' },
      { type: 'terminal', hostId: 'h1', title: 'web › main', panel: 'left', tmuxSession: 'main' },
      { type: 'terminal', hostId: 'h2', title: 'db', panel: 'right' },
    ]);
    expect(d.enableSplit).toHaveBeenCalledTimes(1);
  });

  it('a host that fails to connect shows its error and opens nothing', async () => {
    const d = deps(['h2']);
    const n = await restoreTabs([{ hostId: 'h2', title: 'db', panel: 'left' }, { hostId: 'h1', title: 'web', panel: 'left' }], d);
    expect(n).toBe(1);
    expect(d.reportError).toHaveBeenCalledWith('connect db', expect.objectContaining({ message: 'connection refused' }));
    expect(d.openTab).toHaveBeenCalledTimes(1);
    expect(d.setConnected).toHaveBeenCalledWith('h1', true);
    expect(d.setConnected).not.toHaveBeenCalledWith('h2', true);
  });
});
