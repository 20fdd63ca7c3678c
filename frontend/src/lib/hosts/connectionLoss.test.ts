import { writable } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import type { Host } from '../bridge/types';
import { lossReason, watchConnectionLoss } from './connectionLoss';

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
