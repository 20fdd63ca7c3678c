// Failures of the forwards the back end starts on its own when a host
// connects ("forward:error:" + host id), shown as error notifications.

import type { Readable } from 'svelte/store';
import { onForwardError, type ForwardError } from '../bridge/forwards';
import type { Host } from '../bridge/types';
import { hostStore } from '../stores/hosts';
import { notify } from '../stores/notifications';

/** The notification text for one failed auto-start. */
export function autoStartErrorText(hostName: string, e: ForwardError): string {
  return e.title ? `Could not start the forward ${e.title} of ${hostName}: ${e.error}` : `Could not start the forwards of ${hostName}: ${e.error}`;
}

/**
 * Listens for every host in the list (before it connects, since the event may
 * come before Connect's answer reaches the page); returns the function that stops.
 */
export function followForwardErrors(hosts: Readable<Host[]> = hostStore.hosts): () => void {
  const offs = new Map<string, () => void>();
  const names = new Map<string, string>();
  const stopHosts = hosts.subscribe((list) => {
    const ids = new Set(list.map((h) => h.id));
    for (const h of list) {
      names.set(h.id, h.name);
      if (!offs.has(h.id)) {
        offs.set(
          h.id,
          onForwardError(h.id, (e) => notify({ kind: 'error', message: autoStartErrorText(names.get(h.id) ?? h.id, e) })),
        );
      }
    }
    for (const [id, off] of offs) {
      if (ids.has(id)) continue;
      off();
      offs.delete(id);
    }
  });
  return () => {
    stopHosts();
    offs.forEach((off) => off());
    offs.clear();
  };
}
