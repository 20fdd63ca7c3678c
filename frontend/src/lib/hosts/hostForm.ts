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
