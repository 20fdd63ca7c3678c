import { get, writable } from 'svelte/store';
import { afterEach, describe, expect, it } from 'vitest';
import { Bridge, type TransportHooks } from '../bridge/client';
import { useBridge } from '../bridge/core';
import { MemoryTransport } from '../bridge/testing';
import type { Host } from '../bridge/types';
import { notices, dismiss } from '../stores/notifications';
import { followForwardErrors } from './autoStartErrors';

const host = (id: string, name: string): Host =>
  ({ id, name, host: 'x', port: 22, username: 'u', auth_type: 'password', favorite: false, sort_order: 0, locked: false, tmux_auto_attach: false }) as Host;

let hooks: TransportHooks;
function useFakeBridge() {
  useBridge(
    new Bridge((h) => {
      hooks = h;
      return new MemoryTransport({});
    }),
  );
}

afterEach(() => {
  for (const n of get(notices)) dismiss(n.id);
  useBridge(null);
});

describe('auto-start failures', () => {
  it('shows each "forward:error:<host id>" as an error notification naming the forward and the host', async () => {
    useFakeBridge();
    const hosts = writable([host('h1', 'web-1'), host('h2', 'db-1')]);
    const stop = followForwardErrors(hosts);
    await hooks.emit('forward:error:h2', [{ title: '8080 → db:5432', error: 'local forward: bind 127.0.0.1:8080: address already in use' }]);
    expect(get(notices).map((n) => [n.kind, n.message])).toEqual([
      ['error', 'Could not start the forward 8080 → db:5432 of db-1: local forward: bind 127.0.0.1:8080: address already in use'],
    ]);

    // A host that leaves the list is no longer followed; a new one is.
    hosts.set([host('h3', 'new')]);
    await hooks.emit('forward:error:h2', [{ title: 'a', error: 'b' }]);
    await hooks.emit('forward:error:h3', [{ title: 'MySQL tunnel', error: 'remote forward: timed out binding port 3306 on server' }]);
    expect(get(notices)).toHaveLength(2);
    expect(get(notices)[1].message).toBe('Could not start the forward MySQL tunnel of new: remote forward: timed out binding port 3306 on server');

    stop();
    await hooks.emit('forward:error:h3', [{ title: 'c', error: 'd' }]);
    expect(get(notices)).toHaveLength(2);
  });
});
