// The host editor's working record and what it sends to SaveHost.

import { browseKeyFile } from '../bridge/files';
import { testConnection } from '../bridge/hosts';
import type { Host, HostConfig } from '../bridge/types';

export type HostDraft = Omit<HostConfig, 'port'> & { port: number | null | undefined };

export function newHostDraft(): HostDraft {
  return {
    name: '',
    host: '',
    port: 22,
    username: '',
    auth_type: 'password',
    password: '',
    key_file: '',
    key_passphrase: '',
    cert_file: '',
    jump_host_id: '',
    auto_reconnect: false,
    favorite: false,
    sort_order: 0,
    color: '',
    group: '',
  };
}

/** A copy of the host to edit (every field carried along), or a new record. */
export function draftFor(host: Host | null | undefined): HostDraft {
  return host ? { ...host } : newHostDraft();
}

/** The record to send: a cleared port is left out (the back end stores 22). */
export function draftToConfig(draft: HostDraft): HostConfig {
  const { port, ...rest } = draft;
  return typeof port === 'number' && Number.isFinite(port) ? { ...rest, port } : rest;
}

/**
 * The hosts the edited one may go through: every other stored host but the
 * local one and those that already go through it (directly or further up),
 * which would make a loop.
 */
export function jumpChoices(hosts: Host[], selfId: string | undefined): Host[] {
  const byId = new Map(hosts.map((h) => [h.id, h]));
  const reachesSelf = (h: Host): boolean => {
    const seen = new Set<string>();
    for (let cur: Host | undefined = h; cur && !seen.has(cur.id); cur = byId.get(cur.jump_host_id ?? '')) {
      if (cur.id === selfId) return true;
      seen.add(cur.id);
    }
    return false;
  };
  return hosts.filter((h) => h.auth_type !== 'local' && (!selfId || !reachesSelf(h)));
}

/** "via NAME" for a host that goes through a stored jump host, else ''. */
export function routeText(host: Host, hosts: Host[]): string {
  if (!host.jump_host_id) return '';
  const jump = hosts.find((h) => h.id === host.jump_host_id);
  return jump ? `via ${jump.name}` : '';
}

export const AUTH_CHOICES = [
  { value: 'password', key: 'hostForm.authType.password' },
  { value: 'key', key: 'hostForm.authType.sshKey' },
  { value: 'agent', key: 'hostForm.authType.sshAgent' },
  { value: 'cert', key: 'hostForm.authType.certificate' },
] as const;

/** Asks the user for a key or certificate file (a native chooser); '' when cancelled. */
export function chooseKeyFile(): Promise<string> {
  return browseKeyFile();
}

/** Tries to connect with the draft as it stands, without saving it. */
export function testDraft(draft: HostDraft): Promise<void> {
  return testConnection(draftToConfig(draft));
}
