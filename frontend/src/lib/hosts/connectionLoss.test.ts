import { writable } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import type { Host } from '../bridge/types';
import { lossReason, RETRY_GIVE_UP_MS, RETRY_MAX_DELAY_MS, retryDelayMs, watchConnectionLoss } from './connectionLoss';

const host = (id: string, name = id) => ({ id, name }) as Host;

function fixture() {
  const listeners = new Map<string, ((...a: unknown[]) => unknown)[]>();
  const hosts = writable<Host[]>([host('a', 'alpha'), host('b')]);
  const log: string[] = [];
  const stop = watchConnectionLoss({
    subscribe(event, fn) {
      listeners.set(event, [...(listeners.get(event) ?? []), fn]);
      return () => listeners.set(event, (listeners.get(event) ?? []).filter((f) => f !== fn));
    },
    hosts,
    setConnected: (id, flag) => log.push(`connected ${id} ${flag}`),
    clearTmux: (id) => log.push(`tmux ${id}`),
    notify: (m) => log.push(`notice ${m}`),
  });
  const emit = (event: string, ...args: unknown[]) => (listeners.get(event) ?? []).forEach((f) => f(...args));
  const count = (event: string) => (listeners.get(event) ?? []).length;
  return { hosts, log, stop, emit, count };
}

describe('connection loss', () => {
  it('marks the host disconnected, clears its tmux state and says why', () => {
    const f = fixture();
    f.emit('host:disconnected:a', 'ssh connection lost: Socket error: Connection reset by peer');
    expect(f.log).toEqual([
      'connected a false',
      'tmux a',
      'notice alpha: ssh connection lost: Socket error: Connection reset by peer',
    ]);
  });

  it('follows the host list: new hosts are watched, removed ones no longer', () => {
    const f = fixture();
    expect(f.count('host:disconnected:a')).toBe(1);
    f.hosts.set([host('b'), host('c')]);
    expect(f.count('host:disconnected:a')).toBe(0);
    expect(f.count('host:disconnected:b')).toBe(1);
    expect(f.count('host:disconnected:c')).toBe(1);
    f.stop();
    expect(f.count('host:disconnected:b') + f.count('host:disconnected:c')).toBe(0);
  });

  it.each([
    ['a text', 'ssh connection lost', 'ssh connection lost'],
    ['no argument', undefined, 'connection lost'],
    ['an empty text', '', 'connection lost'],
    ['not a text', 42, 'connection lost'],
  ])('reads the reason from %s', (_what, arg, text) => {
    expect(lossReason(arg)).toBe(text);
  });
});

describe('automatic reconnect', () => {
  function auto(reconnect: (id: string) => Promise<void>, { autoFlag = true } = {}) {
    const listeners = new Map<string, ((...a: unknown[]) => unknown)[]>();
    const hosts = writable<Host[]>([{ id: 'a', name: 'alpha', auto_reconnect: autoFlag } as Host]);
    const connected = writable(new Set<string>());
    const waits: number[] = [];
    const notes: string[] = [];
    const notices: string[] = [];
    let clock = 0;
    const stop = watchConnectionLoss({
      subscribe(event, fn) {
        listeners.set(event, [...(listeners.get(event) ?? []), fn]);
        return () => {};
      },
      hosts,
      setConnected: () => {},
      clearTmux: () => {},
      notify: (m) => notices.push(m),
      connected,
      reconnect,
      setNote: (_id, n) => notes.push(n),
      sleep: async (ms) => {
        waits.push(ms);
        clock += ms;
      },
      now: () => clock,
    });
    const lose = () => (listeners.get('host:disconnected:a') ?? []).forEach((f) => f('gone'));
    return { lose, waits, notes, notices, connected, stop };
  }
  const settle = () => new Promise((r) => setTimeout(r, 0));

  it('waits 1, 2, 4 … seconds between attempts until one works', async () => {
    let calls = 0;
    const a = auto(async () => {
      if (++calls < 4) throw new Error('ssh dial failed: connection refused');
    });
    a.lose();
    for (let i = 0; i < 10; i++) await settle();
    expect(calls).toBe(4);
    expect(a.waits).toEqual([1000, 2000, 4000, 8000]);
    expect(a.notes).toEqual([
      'Reconnecting automatically in 1 s (attempt 1)…',
      'Reconnecting automatically in 2 s (attempt 2)…',
      'Reconnecting automatically in 4 s (attempt 3)…',
      'Reconnecting automatically in 8 s (attempt 4)…',
      '',
    ]);
    expect(a.notices).toEqual(['alpha: gone']);
  });

  it('stops at a changed host key, and after ten minutes', async () => {
    const keyed = auto(async () => {
      throw new Error('HOST_KEY_CHANGED:SHA256:new ssh-ed25519 SHA256:old');
    });
    keyed.lose();
    for (let i = 0; i < 5; i++) await settle();
    expect(keyed.waits).toEqual([1000]);
    expect(keyed.notices.at(-1)).toBe('alpha: reconnecting stopped: HOST_KEY_CHANGED:SHA256:new ssh-ed25519 SHA256:old');

    const down = auto(async () => {
      throw new Error('ssh dial failed: refused');
    });
    down.lose();
    for (let i = 0; i < 60; i++) await settle();
    const total = down.waits.reduce((x, y) => x + y, 0);
    expect(Math.max(...down.waits)).toBe(RETRY_MAX_DELAY_MS);
    expect(total).toBeLessThanOrEqual(RETRY_GIVE_UP_MS);
    expect(down.notices.at(-1)).toBe('alpha: reconnecting stopped: ssh dial failed: refused');
  });

  it('does nothing for hosts without the option, and stops when connected by hand', async () => {
    const off = auto(async () => {}, { autoFlag: false });
    off.lose();
    await settle();
    expect(off.waits).toEqual([]);

    let calls = 0;
    const manual = auto(async () => {
      calls++;
    });
    manual.connected.set(new Set(['a']));
    manual.lose();
    for (let i = 0; i < 5; i++) await settle();
    expect(calls).toBe(0);
  });

  it.each([
    [1, 1000],
    [2, 2000],
    [6, 32000],
    [7, 60000],
    [20, 60000],
  ])('attempt %i waits %i ms', (attempt, ms) => {
    expect(retryDelayMs(attempt)).toBe(ms);
  });
});
