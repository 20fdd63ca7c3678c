// @vitest-environment node
import { get } from 'svelte/store';
import { describe, expect, it, vi } from 'vitest';
import type { Host } from '../bridge/types';
import { createHostStore } from '../stores/hosts';
import { createTabStore } from '../stores/tabs';
import { createTmuxStore } from '../stores/tmux';
import { createConnector, parseChangedKey } from './connect';

const web: Host = {
  id: 'h1',
  name: 'web',
  host: 'web.example',
  port: 0,
  username: 'u',
  auth_type: 'password',
  favorite: false,
  sort_order: 0,
  locked: false,
  tmux_auto_attach: false,
};

function setup(connect: (id: string) => Promise<void>, more: Partial<Parameters<typeof createConnector>[0]> = {}) {
  const hosts = createHostStore({ listHosts: async () => [], saveHost: async () => '', deleteHost: async () => {}, isConnected: async () => false });
  const tabs = createTabStore();
  const tmux = createTmuxStore();
  const deps = {
    connect: vi.fn(connect),
    disconnect: vi.fn(async () => {}),
    trustHost: vi.fn(async () => {}),
    replaceHostKey: vi.fn(async () => {}),
    askReplaceKey: vi.fn(async () => false),
    tmuxAvailable: vi.fn(async () => true),
    hosts,
    tabs,
    tmux,
    ...more,
  };
  return { c: createConnector(deps), deps, hosts, tabs, tmux };
}

const flush = () => new Promise((r) => setTimeout(r));

describe('connect', () => {
  it('marks the host connected, records tmux availability and opens a terminal tab', async () => {
    const { c, hosts, tabs, tmux } = setup(async () => {});
    await c.connect(web);
    await flush();
    expect(hosts.isConnected('h1')).toBe(true);
    expect(tmux.isAvailable('h1')).toBe(true);
    expect(tabs.snapshot().tabs).toMatchObject([{ hostId: 'h1', type: 'terminal', title: 'web' }]);
    expect(tabs.snapshot().tabs[0].tmuxSession).toBeUndefined();
    expect(get(c.connecting).h1).toBe(false);
  });

  it.each([
    { session: 'work', want: 'work' },
    { session: '', want: 'main' },
  ])('auto-attach opens the tmux session $want', async ({ session, want }) => {
    const { c, tabs } = setup(async () => {});
    await c.connect({ ...web, tmux_auto_attach: true, tmux_session_name: session });
    expect(tabs.snapshot().tabs[0].tmuxSession).toBe(want);
  });

  it('an already connected host gets a further tab without calling Connect', async () => {
    const { c, deps, hosts, tabs } = setup(async () => {});
    hosts.setConnected('h1', true);
    await c.connect(web);
    await c.connect(web);
    expect(deps.connect).not.toHaveBeenCalled();
    expect(tabs.snapshot().tabs.length).toBe(2);
  });

  it('a host that is still connecting is not connected again: one Connect, one tab', async () => {
    const pending: (() => void)[] = [];
    const { c, deps, tabs } = setup(() => new Promise<void>((resolve) => pending.push(resolve)));
    const first = c.connect(web);
    expect(get(c.connecting).h1).toBe(true);
    const again = [c.connect(web), c.connect(web)];
    expect(deps.connect).toHaveBeenCalledTimes(1);
    pending.forEach((resolve) => resolve());
    await Promise.all([first, ...again]);
    expect(deps.connect).toHaveBeenCalledTimes(1);
    expect(tabs.snapshot().tabs.length).toBe(1);
    expect(get(c.connecting).h1).toBe(false);
  });

  it('after a failed attempt the host can be connected again', async () => {
    let fail = true;
    const { c, deps, tabs } = setup(async () => {
      if (fail) throw new Error('refused');
    });
    await c.connect(web);
    expect(get(c.errors).h1).toBe('refused');
    fail = false;
    await c.connect(web);
    expect(deps.connect).toHaveBeenCalledTimes(2);
    expect(tabs.snapshot().tabs.length).toBe(1);
  });

  it.each([
    ['UNKNOWN_HOST:SHA256:abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG', 'SHA256:abcdefghijklmnopqrstuvwxyz0123456789ABCDEFG'],
    ['UNKNOWN_HOST:unknown', 'unknown'],
  ])('%s opens the trust request with the fingerprint', async (text, fingerprint) => {
    const { c, tabs } = setup(async () => Promise.reject(new Error(text)));
    await c.connect(web);
    expect(get(c.trustRequest)).toEqual({ host: web, fingerprint });
    expect(get(c.errors).h1).toBe('');
    expect(tabs.snapshot().tabs).toEqual([]);
  });

  it('other failures become the host error text, cleared by the next attempt', async () => {
    let fail = true;
    const { c } = setup(async () => {
      if (fail) throw new Error('dial: connection refused');
    });
    await c.connect(web);
    expect(get(c.errors).h1).toBe('dial: connection refused');
    fail = false;
    const pending = c.connect(web);
    expect(get(c.errors).h1).toBe('');
    expect(get(c.connecting).h1).toBe(true);
    await pending;
  });
});

describe('trust', () => {
  it('trusts the address with port 22 for a missing port, then connects again', async () => {
    let calls = 0;
    const { c, deps, hosts } = setup(async () => {
      if (calls++ === 0) throw new Error('UNKNOWN_HOST:unknown');
    });
    await c.connect(web);
    await c.trust();
    expect(deps.trustHost).toHaveBeenCalledWith('web.example', 22);
    expect(get(c.trustRequest)).toBeNull();
    expect(hosts.isConnected('h1')).toBe(true);
  });

  it('while the key is being trusted the host counts as connecting: a double-click then connects nothing', async () => {
    let calls = 0;
    let trusted!: () => void;
    const { c, deps, tabs } = setup(
      async () => {
        if (calls++ === 0) throw new Error('UNKNOWN_HOST:unknown');
      },
      { trustHost: vi.fn(() => new Promise<void>((r) => (trusted = r))) },
    );
    await c.connect(web);
    const trusting = c.trust();
    expect(get(c.connecting).h1).toBe(true);
    await c.connect(web);
    expect(deps.connect).toHaveBeenCalledTimes(1);
    trusted();
    await trusting;
    expect(deps.connect).toHaveBeenCalledTimes(2);
    expect(tabs.snapshot().tabs).toHaveLength(1);
    expect(get(c.connecting).h1).toBe(false);
  });

  it('a failing TrustHost becomes the host error and does not connect', async () => {
    const { c, deps } = setup(async () => Promise.reject(new Error('UNKNOWN_HOST:unknown')), {
      trustHost: vi.fn(async () => Promise.reject(new Error('no pending host key for web.example:22 — connect first'))),
    });
    await c.connect(web);
    await c.trust();
    expect(get(c.errors).h1).toBe('no pending host key for web.example:22 — connect first');
    expect(deps.connect).toHaveBeenCalledTimes(1);
  });

  it('cancel drops the request and calls nothing', async () => {
    const { c, deps } = setup(async () => Promise.reject(new Error('UNKNOWN_HOST:unknown')));
    await c.connect(web);
    c.cancelTrust();
    expect(get(c.trustRequest)).toBeNull();
    expect(deps.trustHost).not.toHaveBeenCalled();
  });
});

describe('two unknown hosts at once', () => {
  const db: Host = { ...web, id: 'h2', name: 'db', host: 'db.example' };
  it('asks about one at a time, in order; answering one shows the next', async () => {
    // A key is unknown until it is trusted.
    const trusted = new Set<string>();
    const { c, deps } = setup(
      async (id) => {
        if (!trusted.has(id)) throw new Error(`UNKNOWN_HOST:key-of-${id}`);
      },
      { trustHost: vi.fn(async (host: string) => void trusted.add(host === 'db.example' ? 'h2' : 'h1')) },
    );
    await c.connect(web);
    await c.connect(db);
    await c.connect(db); // asked again while waiting: still one question about it
    expect(get(c.trustRequest)).toEqual({ host: web, fingerprint: 'key-of-h1' });
    c.cancelTrust();
    expect(get(c.trustRequest)).toEqual({ host: db, fingerprint: 'key-of-h2' });
    await c.trust();
    expect(deps.trustHost).toHaveBeenCalledWith('db.example', 22);
    expect(deps.connect).toHaveBeenLastCalledWith('h2');
    expect(get(c.trustRequest)).toBeNull();
  });
});

describe('disconnect', () => {
  it('forgets the connection, the tmux answer and closes the host tabs', async () => {
    const { c, hosts, tabs, tmux } = setup(async () => {});
    await c.connect(web);
    await flush();
    tabs.open({ type: 'home' });
    await c.disconnect(web);
    expect(hosts.isConnected('h1')).toBe(false);
    expect(tmux.isAvailable('h1')).toBeUndefined();
    expect(tabs.snapshot().tabs.map((t) => t.type)).toEqual(['home']);
  });

  it('a failed Disconnect changes nothing', async () => {
    const { c, hosts, tabs } = setup(async () => {}, { disconnect: vi.fn(async () => Promise.reject(new Error('x'))) });
    await c.connect(web);
    await c.disconnect(web);
    expect(hosts.isConnected('h1')).toBe(true);
    expect(tabs.snapshot().tabs.length).toBe(1);
  });
});

const NEW = 'SHA256:' + 'n'.repeat(43) + '=';
const OLD = 'SHA256:' + 'o'.repeat(43) + '=';
const OLDER = 'SHA256:' + 'p'.repeat(43) + '=';

describe('a changed host key', () => {
  it('reads the new fingerprint, the key type and every recorded fingerprint', () => {
    expect(parseChangedKey(`HOST_KEY_CHANGED:${NEW} ssh-ed25519 ${OLD}`)).toEqual({ fingerprint: NEW, keyType: 'ssh-ed25519', recorded: [OLD] });
    expect(parseChangedKey(`HOST_KEY_CHANGED:${NEW} ecdsa-sha2-nistp256 ${OLD} ${OLDER}`)?.recorded).toEqual([OLD, OLDER]);
    for (const other of [`UNKNOWN_HOST:${NEW}`, 'HOST_KEY_CHANGED:', `HOST_KEY_CHANGED:${NEW}`, 'ssh dial failed: x']) {
      expect(parseChangedKey(other)).toBeNull();
    }
  });

  it('shows the warning instead of the trust dialog; Cancel calls nothing more', async () => {
    const { c, deps, hosts, tabs } = setup(async () => {
      throw new Error(`HOST_KEY_CHANGED:${NEW} ssh-ed25519 ${OLD}`);
    });
    await c.connect(web);
    expect(deps.askReplaceKey).toHaveBeenCalledWith({ hostname: 'web.example', fingerprint: NEW, keyType: 'ssh-ed25519', recorded: [OLD] });
    expect(get(c.trustRequest)).toBeNull();
    expect(deps.trustHost).not.toHaveBeenCalled();
    expect(deps.replaceHostKey).not.toHaveBeenCalled();
    expect(get(c.errors)[web.id]).toBe('');
    expect(get(c.connecting)[web.id]).toBe(false);
    expect(hosts.isConnected(web.id)).toBe(false);
    expect(tabs.snapshot().tabs).toEqual([]);
    expect(deps.connect).toHaveBeenCalledTimes(1);
  });

  it('a confirmed replacement replaces the key of the address (port 22 when missing), then connects again', async () => {
    let calls = 0;
    const { c, deps, hosts } = setup(async () => {
      if (calls++ === 0) throw new Error(`HOST_KEY_CHANGED:${NEW} ssh-ed25519 ${OLD}`);
    }, { askReplaceKey: vi.fn(async () => true) });
    await c.connect(web);
    expect(deps.replaceHostKey).toHaveBeenCalledWith('web.example', 22);
    expect(deps.trustHost).not.toHaveBeenCalled();
    expect(deps.connect).toHaveBeenCalledTimes(2);
    expect(hosts.isConnected(web.id)).toBe(true);
  });

  it('a failing replacement becomes the host error and does not connect', async () => {
    const { c, deps } = setup(async () => {
      throw new Error(`HOST_KEY_CHANGED:${NEW} ssh-ed25519 ${OLD}`);
    }, { askReplaceKey: vi.fn(async () => true), replaceHostKey: vi.fn(async () => Promise.reject(new Error('rename failed'))) });
    await c.connect(web);
    expect(get(c.errors)[web.id]).toBe('rename failed');
    expect(deps.connect).toHaveBeenCalledTimes(1);
    expect(get(c.connecting)[web.id]).toBe(false);
  });
});
