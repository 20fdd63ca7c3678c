// Hosts as the back end lists them, and which of them the page has connected.

import { get, writable } from 'svelte/store';
import { errorText, ignoring } from '../bridge/errors';
import * as api from '../bridge/hosts';
import type { Host, HostConfig } from '../bridge/types';

export interface HostApi {
  listHosts(): Promise<Host[]>;
  saveHost(host: HostConfig): Promise<string>;
  deleteHost(id: string): Promise<void>;
  isConnected(id: string): Promise<boolean>;
}

export type HostStore = ReturnType<typeof createHostStore>;

export function createHostStore(backend: HostApi = api) {
  const hosts = writable<Host[]>([]);
  const connectedIds = writable<Set<string>>(new Set());
  const loading = writable(false);
  const error = writable<string | null>(null);

  async function load(): Promise<void> {
    error.set(null);
    loading.set(true);
    try {
      hosts.set((await backend.listHosts()) ?? []);
    } catch (err) {
      error.set(errorText(err));
    } finally {
      loading.set(false);
    }
  }

  function setConnected(id: string, flag: boolean): void {
    connectedIds.update((ids) => {
      if (ids.has(id) === flag) return ids;
      const next = new Set(ids);
      if (flag) next.add(id);
      else next.delete(id);
      return next;
    });
  }

  /**
   * Marks the hosts the back end is connected to. A page that starts while
   * connections are open (reloaded after its web process ended, or by the
   * user in a browser) finds them as they are; a failed ask changes nothing.
   */
  async function markConnected(): Promise<void> {
    await Promise.all(
      get(hosts).map(async (h) => {
        try {
          if (await backend.isConnected(h.id)) setConnected(h.id, true);
        } catch (err) {
          // Left as it is.
          ignoring(`ask whether ${h.name} is connected`)(err);
        }
      }),
    );
  }

  return {
    hosts,
    connectedIds,
    markConnected,
    loading,
    error,
    load,
    /** Saves, then reloads; a failed save reaches the caller and skips the reload. */
    async save(host: HostConfig): Promise<string> {
      const id = await backend.saveHost(host);
      await load();
      return id;
    },
    /** Deletes, forgets the connection mark, then reloads; a failed delete changes nothing. */
    async remove(id: string): Promise<void> {
      await backend.deleteHost(id);
      setConnected(id, false);
      await load();
    },
    setConnected,
    isConnected: (id: string) => get(connectedIds).has(id),
    find: (id: string) => get(hosts).find((h) => h.id === id),
  };
}

/** The page's one host store. */
export const hostStore = createHostStore();
