import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import UiRoot from './UiRoot.svelte';
import { Bridge, type TransportHooks } from './lib/bridge';
import { useBridge } from './lib/bridge/api';
import { MemoryTransport } from './lib/bridge/testing';
import { setLanguage } from './lib/i18n';
import { hostStore } from './lib/stores/hosts';
import { settingsStore } from './lib/stores/settings';
import { tabStore } from './lib/stores/tabs';

const local = { id: 'h-local', name: 'vm', host: 'localhost', port: 22, username: 'me', auth_type: 'local', favorite: false, sort_order: 0, locked: false, tmux_auto_attach: false };
const web = { ...local, id: 'h-web', name: 'web', host: '10.0.0.5', auth_type: 'password', group: 'Prod' };

function makeBridge(handlers: Record<string, (...args: any[]) => unknown>) {
  const transport = new MemoryTransport({
    ListHosts: () => [local, web],
    GetAllSettings: () => ({ appTheme: 'light', language: 'en', fontSize: '16' }),
    GetVersionInfo: () => null,
    CheckForUpdate: () => null,
    ...handlers,
  });
  let hooks!: TransportHooks;
  const bridge = new Bridge((h) => {
    hooks = h;
    h.setState('open');
    return transport;
  });
  useBridge(bridge);
  return { bridge, transport, emit: (e: string, ...args: unknown[]) => hooks.emit(e, args) };
}

const ready = () => waitFor(() => expect(document.body.dataset.ready).toBe('1'));

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  tabStore.closeAll();
  hostStore.connectedIds.set(new Set());
  settingsStore.settings.set({});
});

afterEach(() => {
  delete document.body.dataset.ready;
  delete document.body.dataset.loadError;
  document.documentElement.removeAttribute('style');
  setLanguage('en');
});

describe('start of the page', () => {
  it('loads hosts and settings, applies theme and font size, then marks the page ready', async () => {
    const { bridge } = makeBridge({});
    render(UiRoot, { props: { bridge } });
    await ready();
    const root = document.documentElement;
    expect(root.classList.contains('theme-light')).toBe(true);
    expect(root.classList.contains('dark')).toBe(false);
    expect(root.style.getPropertyValue('--font-base')).toBe('114');
    const rows = within(screen.getByTestId('host-list')).getAllByTestId('host-row');
    // The "Prod" group starts collapsed: only the ungrouped local host shows.
    expect(rows.map((r) => r.dataset.hostId)).toEqual(['h-local']);
    expect(screen.getByTestId('welcome-view')).toBeTruthy();
    expect(screen.getByTestId('status-connected').textContent).toBe('0 connected');
  });

  it('follows the language setting, also when it changes later', async () => {
    const { bridge } = makeBridge({ GetAllSettings: () => ({ language: 'xx' }) });
    render(UiRoot, { props: { bridge } });
    await ready();
    expect(document.documentElement.getAttribute('lang')).toBe('xx');
    settingsStore.remember('language', 'en');
    await waitFor(() => expect(document.documentElement.getAttribute('lang')).toBe('en'));
  });

  it('records a failed host load for the page and tests', async () => {
    const { bridge } = makeBridge({ ListHosts: () => Promise.reject(new Error('database is locked')) });
    render(UiRoot, { props: { bridge } });
    await waitFor(() => expect(document.body.dataset.loadError).toBe('database is locked'));
  });
});

describe('menu events and connecting', () => {
  it('zooms on menu events and toggles the sidebar', async () => {
    const { bridge, emit } = makeBridge({});
    render(UiRoot, { props: { bridge } });
    await ready();
    emit('menu:zoom-in');
    emit('menu:zoom-in');
    expect(document.documentElement.style.getPropertyValue('--zoom')).toBe('1.2');
    expect(document.documentElement.style.fontSize).toBe('17.784px'); // 13 px × 114% × 1.2
    emit('menu:toggle-sidebar');
    await waitFor(() => expect(screen.queryByTestId('sidebar')).toBeNull());
    emit('menu:toggle-sidebar');
    await waitFor(() => expect(screen.getByTestId('sidebar')).toBeTruthy());
  });

  it('an unknown host key shows the trust dialog with the address as text; trusting connects', async () => {
    let first = true;
    const { bridge, transport } = makeBridge({
      ListHosts: () => [{ ...local, id: 'h-x', name: 'odd', host: '<b>odd</b>', auth_type: 'password' }],
      Connect: () => {
        if (first) {
          first = false;
          throw new Error('UNKNOWN_HOST:SHA256:abc');
        }
        return null;
      },
      TrustHost: () => null,
      TmuxAvailable: () => false,
      OpenTerminal: () => new Promise(() => {}),
      ListSnippets: () => [],
    });
    render(UiRoot, { props: { bridge } });
    await ready();
    await fireEvent.dblClick(screen.getByTestId('host-row'));
    const dialog = await screen.findByTestId('trust-dialog');
    expect(within(dialog).getByTestId('trust-subtitle').textContent).toContain('<b>odd</b>');
    expect(within(dialog).getByTestId('trust-fingerprint').textContent).toBe('SHA256:abc');
    await fireEvent.click(within(dialog).getByTestId('trust-accept'));
    await waitFor(() => expect(tabStore.snapshot().tabs.length).toBe(1));
    expect(transport.calls.filter((c) => c.method === 'TrustHost').map((c) => c.args)).toEqual([['<b>odd</b>', 22]]);
    expect(screen.queryByTestId('trust-dialog')).toBeNull();
  });
});
