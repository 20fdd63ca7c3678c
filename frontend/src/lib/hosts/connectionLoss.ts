// Connections that drop by themselves: the back end announces each with
// "host:disconnected:" + host id and the reason. The page then shows the host
// as disconnected (the status bar's count follows), forgets its tmux state,
// and says so once in a notice. Terminal tabs show the loss themselves
// (terminal/session.ts) and come back when the host is connected again.

import { writable, type Readable } from 'svelte/store';
import { subscribe } from '../bridge/core';
import { errorText } from '../bridge/errors';
import type { Host } from '../bridge/types';
import { hostStore } from '../stores/hosts';
import { notify } from '../stores/notifications';
import { tmuxStore } from '../stores/tmux';
import { reconnectHost } from './connect';

export const DISCONNECTED_EVENT = 'host:disconnected:';

export interface LossDeps {
  subscribe(event: string, fn: (...args: unknown[]) => unknown): () => void;
  hosts: Readable<Host[]>;
  setConnected(id: string, flag: boolean): void;
  clearTmux(id: string): void;
  notify(message: string): void;
  /** For hosts that reconnect automatically: */
  connected?: Readable<Set<string>>;
  reconnect?(hostId: string): Promise<void>;
  /** The text a lost host's tabs show about the retries ('' when none). */
  setNote?(hostId: string, note: string): void;
  sleep?(ms: number): Promise<void>;
  now?(): number;
}

/** Automatic reconnects wait 1, 2, 4 … seconds, at most a minute, and stop after ten minutes. */
export const RETRY_MAX_DELAY_MS = 60_000;
export const RETRY_GIVE_UP_MS = 10 * 60_000;

export function retryDelayMs(attempt: number): number {
  return Math.min(1000 * 2 ** Math.max(0, attempt - 1), RETRY_MAX_DELAY_MS);
}

/** Errors no retry can mend: a key to look at first, or the host itself gone. */
export function retryStops(err: string): boolean {
  return /^(HOST_KEY_CHANGED:|UNKNOWN_HOST:|host not found)/.test(err) || err.includes('revoked');
}

/** The text of a loss event's reason argument. */
export function lossReason(arg: unknown): string {
  return typeof arg === 'string' && arg ? arg : 'connection lost';
}

/** Follows the host list with one subscription per host; returns the function that stops it all. */
export function watchConnectionLoss(deps: LossDeps): () => void {
  const watched = new Map<string, () => void>();
  const names = new Map<string, string>();
  const auto = new Map<string, boolean>();
  // Hosts being retried, each with the flag that cancels its loop.
  const retrying = new Map<string, { cancelled: boolean }>();
  let connectedNow = new Set<string>();
  const stopConnected = deps.connected?.subscribe((ids) => (connectedNow = ids)) ?? (() => {});
  const sleep = deps.sleep ?? ((ms: number) => new Promise<void>((r) => setTimeout(r, ms)));
  const now = deps.now ?? (() => Date.now());

  async function retry(id: string): Promise<void> {
    if (!deps.reconnect || retrying.has(id)) return;
    const state = { cancelled: false };
    retrying.set(id, state);
    const note = (text: string) => deps.setNote?.(id, text);
    const started = now();
    try {
      for (let attempt = 1; ; attempt++) {
        const wait = retryDelayMs(attempt);
        note(`Reconnecting automatically in ${Math.round(wait / 1000)} s (attempt ${attempt})…`);
        await sleep(wait);
        if (state.cancelled || connectedNow.has(id)) return;
        try {
          await deps.reconnect(id);
          return;
        } catch (err) {
          const text = errorText(err);
          if (state.cancelled) return;
          if (retryStops(text) || now() - started + retryDelayMs(attempt + 1) > RETRY_GIVE_UP_MS) {
            deps.notify(`${names.get(id) ?? id}: reconnecting stopped: ${text}`);
            return;
          }
        }
      }
    } finally {
      retrying.delete(id);
      note('');
    }
  }
  const stopHosts = deps.hosts.subscribe((list) => {
    const ids = new Set(list.map((h) => h.id));
    for (const h of list) {
      names.set(h.id, h.name);
      auto.set(h.id, !!h.auto_reconnect);
      if (watched.has(h.id)) continue;
      const id = h.id;
      watched.set(
        id,
        deps.subscribe(DISCONNECTED_EVENT + id, (reason) => {
          deps.setConnected(id, false);
          deps.clearTmux(id);
          deps.notify(`${names.get(id) ?? id}: ${lossReason(reason)}`);
          if (auto.get(id)) void retry(id);
        }),
      );
    }
    for (const [id, off] of watched) {
      if (ids.has(id)) continue;
      off();
      watched.delete(id);
      names.delete(id);
      auto.delete(id);
      const r = retrying.get(id);
      if (r) r.cancelled = true;
    }
  });
  return () => {
    stopHosts();
    stopConnected();
    for (const r of retrying.values()) r.cancelled = true;
    for (const off of watched.values()) off();
    watched.clear();
  };
}

let stopPage: (() => void) | null = null;

const notes = writable<Record<string, string>>({});
/** Per host, what its lost tabs say about automatic reconnects ('' or missing: nothing). */
export const reconnectNotes: Readable<Record<string, string>> = { subscribe: notes.subscribe };

/** The page's one watcher, started once with the page's stores. */
export function watchPageConnectionLoss(): void {
  stopPage ??= watchConnectionLoss({
    subscribe,
    hosts: hostStore.hosts,
    setConnected: hostStore.setConnected,
    clearTmux: (id) => tmuxStore.clearHost(id),
    notify: (message) => notify({ kind: 'error', message }),
    connected: hostStore.connectedIds,
    reconnect: (id) => reconnectHost(id),
    setNote: (id, note) => notes.update((m) => ({ ...m, [id]: note })),
  });
}
