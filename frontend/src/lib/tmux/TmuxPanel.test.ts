import { render, screen, within } from '@testing-library/svelte';
import { tick } from 'svelte';
import { writable } from 'svelte/store';
import { describe, expect, it, vi } from 'vitest';
import type { Host } from '../bridge/types';
import { createTmuxStore } from '../stores/tmux';
import { CACHE_PREFIX } from './cache';
import { memoryStorage } from './memoryStorage';
import { createTmuxPanel } from './panel';
import TmuxPanel from './TmuxPanel.svelte';

const host = (id: string, name: string): Host =>
  ({ id, name, host: 'x', port: 22, username: 'u', auth_type: 'password', favorite: false, sort_order: 0, locked: false, tmux_auto_attach: false }) as Host;

describe('TmuxPanel', () => {
  it('draws cached sessions muted, without actions, with the cache age and Connect; live ones with their actions', async () => {
    const now = Date.now();
    const storage = memoryStorage({
      [`${CACHE_PREFIX}h1`]: JSON.stringify({ hostName: 'web-1', sessions: [{ name: 'old', windows: 2, created: Math.floor(now / 1000) - 90, attached: true }], cachedAt: now - 2 * 3600_000 }),
    });
    const connectedIds = writable(new Set<string>());
    const tmux = createTmuxStore();
    tmux.setAvailable('h2', false);
    const panel = createTmuxPanel({
      api: {
        tmuxAvailable: vi.fn(async () => true),
        tmuxListSessions: vi.fn(async () => []),
        tmuxNewSession: vi.fn(),
        tmuxRenameSession: vi.fn(),
        tmuxKillSession: vi.fn(),
        connect: vi.fn(async () => {}),
      },
      hosts: { hosts: writable([host('h1', 'web-1'), host('h2', 'db-1')]), connectedIds, load: async () => {}, setConnected: () => {} },
      tmux,
      tabs: { open: vi.fn() },
      storage,
      confirmKill: async () => true,
    });
    await panel.start();
    render(TmuxPanel, { panel });
    const [entry] = screen.getAllByTestId('tmux-entry');
    expect(within(entry).getByTestId('tmux-cache-age').textContent).toBe('2h ago');
    within(entry).getByRole('button', { name: 'Connect' });
    const row = within(entry).getByTestId('tmux-session');
    expect(row.classList.contains('muted-row')).toBe(true);
    expect(within(row).queryByTestId('tmux-attach')).toBeNull();
    // Not live: no "attached" badge, but the windows and the age.
    expect(row.textContent).not.toContain('attached');
    expect(within(row).getByTestId('tmux-session-meta').textContent).toBe('2 windows · 1m ago');

    connectedIds.set(new Set(['h2']));
    await tick();
    const missing = screen.getAllByTestId('tmux-entry')[1];
    expect(within(missing).getByText('no tmux')).toBeTruthy();
    expect(within(missing).getByTestId('tmux-missing').textContent).toBe('tmux not installed on this host');
    panel.dispose();
  });

  it('says how to start with no entry at all', async () => {
    const panel = createTmuxPanel({
      hosts: { hosts: writable([]), connectedIds: writable(new Set<string>()), load: async () => {}, setConnected: () => {} },
      storage: memoryStorage(),
      confirmKill: async () => true,
    });
    await panel.start();
    render(TmuxPanel, { panel });
    expect(screen.getByTestId('tmux-empty').textContent).toContain('Connect to a host to manage its tmux sessions');
    panel.dispose();
  });
});
