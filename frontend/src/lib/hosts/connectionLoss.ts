// Connections that drop by themselves: the back end announces each with
// "host:disconnected:" + host id and the reason. The page then shows the host
// as disconnected (the status bar's count follows), forgets its tmux state,
// and says so once in a notice. Terminal tabs show the loss themselves
// (terminal/session.ts) and come back when the host is connected again.

import type { Readable } from 'svelte/store';
import { subscribe } from '../bridge/core';
import type { Host } from '../bridge/types';
import { hostStore } from '../stores/hosts';
import { notify } from '../stores/notifications';
import { tmuxStore } from '../stores/tmux';

export const DISCONNECTED_EVENT = 'host:disconnected:';

export interface LossDeps {
  subscribe(event: string, fn: (...args: unknown[]) => unknown): () => void;
  hosts: Readable<Host[]>;
  setConnected(id: string, flag: boolean): void;
  clearTmux(id: string): void;
  notify(message: string): void;
}

/** The text of a loss event's reason argument. */
export function lossReason(arg: unknown): string {
  return typeof arg === 'string' && arg ? arg : 'connection lost';
}

/** Follows the host list with one subscription per host; returns the function that stops it all. */
export function watchConnectionLoss(deps: LossDeps): () => void {
  const watched = new Map<string, () => void>();
  const names = new Map<string, string>();
  const stopHosts = deps.hosts.subscribe((list) => {
    const ids = new Set(list.map((h) => h.id));
    for (const h of list) {
      names.set(h.id, h.name);
      if (watched.has(h.id)) continue;
      const id = h.id;
      watched.set(
        id,
        deps.subscribe(DISCONNECTED_EVENT + id, (reason) => {
          deps.setConnected(id, false);
          deps.clearTmux(id);
          deps.notify(`${names.get(id) ?? id}: ${lossReason(reason)}`);
        }),
      );
    }
    for (const [id, off] of watched) {
      if (ids.has(id)) continue;
      off();
      watched.delete(id);
      names.delete(id);
    }
  });
  return () => {
    stopHosts();
    for (const off of watched.values()) off();
    watched.clear();
  };
}

let stopPage: (() => void) | null = null;

/** The page's one watcher, started once with the page's stores. */
export function watchPageConnectionLoss(): void {
  stopPage ??= watchConnectionLoss({
    subscribe,
    hosts: hostStore.hosts,
    setConnected: hostStore.setConnected,
    clearTmux: (id) => tmuxStore.clearHost(id),
    notify: (message) => notify({ kind: 'error', message }),
  });
}
