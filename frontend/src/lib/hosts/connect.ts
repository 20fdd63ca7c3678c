// Connecting a host from the host list: the unknown-key trust round trip, the
// changed-key warning, per-host busy marks and error texts, and the terminal
// tab that follows.

import { get, writable, type Writable } from 'svelte/store';
import { errorText, ignoring, reportError } from '../bridge/errors';
import * as api from '../bridge/hosts';
import { tmuxAvailable } from '../bridge/tmux';
import type { Host } from '../bridge/types';
import { hostStore, type HostStore } from '../stores/hosts';
import { tabStore, type TabStore } from '../stores/tabs';
import { openDialog } from '../stores/dialogs';
import { tmuxStore } from '../stores/tmux';

export const UNKNOWN_HOST = 'UNKNOWN_HOST:';
export const HOST_KEY_CHANGED = 'HOST_KEY_CHANGED:';

/** What the back end says of a server whose key differs from the recorded ones. */
export interface ChangedKey {
  fingerprint: string;
  keyType: string;
  recorded: string[];
}

/**
 * Reads "HOST_KEY_CHANGED:<new fingerprint> <key type> <recorded fingerprint>…";
 * null for any other text.
 */
export function parseChangedKey(text: string): ChangedKey | null {
  if (!text.startsWith(HOST_KEY_CHANGED)) return null;
  const [fingerprint, keyType, ...recorded] = text.slice(HOST_KEY_CHANGED.length).split(' ').filter(Boolean);
  if (!fingerprint || !keyType) return null;
  return { fingerprint, keyType, recorded };
}

export interface ReplaceKeyRequest extends ChangedKey {
  hostname: string;
}

/** Shows the changed-key warning; true once the user confirmed the replacement. */
export async function askReplaceKey(req: ReplaceKeyRequest): Promise<boolean> {
  const { default: HostKeyChangedDialog } = await import('./HostKeyChangedDialog.svelte');
  return (await openDialog(HostKeyChangedDialog, req)) === true;
}

export interface TrustRequest {
  host: Host;
  fingerprint: string;
}

export interface ConnectDeps {
  connect(hostId: string): Promise<void>;
  disconnect(hostId: string): Promise<void>;
  trustHost(host: string, port: number): Promise<void>;
  replaceHostKey(host: string, port: number): Promise<void>;
  askReplaceKey(req: ReplaceKeyRequest): Promise<boolean>;
  tmuxAvailable(hostId: string): Promise<boolean>;
  hosts: Pick<HostStore, 'connectedIds' | 'setConnected' | 'isConnected' | 'markConnected'>;
  tabs: Pick<TabStore, 'open' | 'closeAllForHost'>;
  tmux: Pick<typeof tmuxStore, 'setAvailable' | 'clearHost'>;
}

const defaults = (): ConnectDeps => ({
  connect: api.connect,
  disconnect: api.disconnect,
  trustHost: api.trustHost,
  replaceHostKey: api.replaceHostKey,
  askReplaceKey,
  tmuxAvailable,
  hosts: hostStore,
  tabs: tabStore,
  tmux: tmuxStore,
});

/** The tmux session a host's terminal attaches to on connect, or undefined. */
export function autoAttachSession(host: Host): string | undefined {
  return host.tmux_auto_attach ? host.tmux_session_name || 'main' : undefined;
}

/** Opens a terminal tab on the host (attached to its tmux session when it auto-attaches). */
export function openTerminalTab(host: Host, tabs: Pick<TabStore, 'open'> = tabStore): string {
  const tmuxSession = autoAttachSession(host);
  return tabs.open({ hostId: host.id, type: 'terminal', title: host.name, ...(tmuxSession ? { tmuxSession } : {}) });
}

/**
 * What follows a successful Connect: the host counts as connected, tmux is
 * asked about, and with viaJumps the jump hosts connected on the way are
 * marked too. label names the host in logged failures.
 */
function markConnectedHost(deps: ConnectDeps, hostId: string, label: string, viaJumps: boolean): void {
  deps.hosts.setConnected(hostId, true);
  if (viaJumps) deps.hosts.markConnected().catch(ignoring(`ask which hosts connecting ${label} connected`));
  deps.tmuxAvailable(hostId).then(
    (flag) => deps.tmux.setAvailable(hostId, flag),
    ignoring(`ask whether tmux is installed on ${label}`),
  );
}

/** Connects a host again after its connection dropped; no tab opens (its tabs come back by themselves). */
export async function reconnectHost(hostId: string, deps: ConnectDeps = defaults()): Promise<void> {
  await deps.connect(hostId);
  // Its jump hosts, if any, were connected again too.
  markConnectedHost(deps, hostId, `host ${hostId}`, true);
}

export type Connector = ReturnType<typeof createConnector>;

export function createConnector(deps: ConnectDeps = defaults()) {
  const connecting = writable<Record<string, boolean>>({});
  const errors = writable<Record<string, string>>({});
  const trustRequest = writable<TrustRequest | null>(null);
  // Further hosts whose keys wait to be trusted, one dialog at a time, in order.
  const queuedTrust: TrustRequest[] = [];

  function askTrust(req: TrustRequest) {
    const shown = get(trustRequest);
    if (shown === null) trustRequest.set(req);
    else if (shown.host.id !== req.host.id && !queuedTrust.some((q) => q.host.id === req.host.id)) queuedTrust.push(req);
  }

  // The dialog shown is answered: the next host waiting, if any.
  function nextTrust() {
    trustRequest.set(queuedTrust.shift() ?? null);
  }

  const mark = <T>(store: Writable<Record<string, T>>, id: string, value: T) =>
    store.update((m) => ({ ...m, [id]: value }));

  async function connect(host: Host): Promise<void> {
    // A host already on its way gets no second Connect (nor a second tab).
    if (get(connecting)[host.id]) return;
    if (deps.hosts.isConnected(host.id)) {
      openTerminalTab(host, deps.tabs);
      return;
    }
    mark(connecting, host.id, true);
    mark(errors, host.id, '');
    let changed: ChangedKey | null = null;
    try {
      await deps.connect(host.id);
      markConnectedHost(deps, host.id, host.name, !!host.jump_host_id);
      openTerminalTab(host, deps.tabs);
    } catch (err) {
      const text = errorText(err);
      changed = parseChangedKey(text);
      if (text.startsWith(UNKNOWN_HOST)) askTrust({ host, fingerprint: text.slice(UNKNOWN_HOST.length) });
      else if (!changed) mark(errors, host.id, text);
    } finally {
      mark(connecting, host.id, false);
    }
    if (changed) await replaceChangedKey(host, changed);
  }

  // A changed key is never trusted beside the old one: the user may only
  // replace the recorded key, after typing the host name, or leave it.
  async function replaceChangedKey(host: Host, changed: ChangedKey): Promise<void> {
    if (!(await deps.askReplaceKey({ hostname: host.host, ...changed }))) return;
    mark(connecting, host.id, true);
    try {
      await deps.replaceHostKey(host.host, host.port || 22);
    } catch (err) {
      mark(errors, host.id, errorText(err));
      return;
    } finally {
      mark(connecting, host.id, false);
    }
    await connect(host);
  }

  return {
    connecting,
    errors,
    trustRequest,
    connect,

    /** Trust & Connect: trusts the pending key of the request's host, then connects again. */
    async trust(): Promise<void> {
      const req = get(trustRequest);
      nextTrust();
      if (!req) return;
      const { host } = req;
      // Busy from the click on: a double-click meanwhile starts no second connect.
      mark(connecting, host.id, true);
      try {
        await deps.trustHost(host.host, host.port || 22);
      } catch (err) {
        mark(errors, host.id, errorText(err));
        return;
      } finally {
        mark(connecting, host.id, false);
      }
      await connect(host);
    },

    cancelTrust: nextTrust,

    /** A failed disconnect leaves everything as it was. */
    async disconnect(host: Host): Promise<void> {
      try {
        await deps.disconnect(host.id);
      } catch (err) {
        reportError(`disconnect ${host.name}`, err);
        return;
      }
      deps.hosts.setConnected(host.id, false);
      deps.tmux.clearHost(host.id);
      deps.tabs.closeAllForHost(host.id);
    },
  };
}
