// Hosts, connections and host keys.

import { call, flag, list, none, subscribe } from './core';
import type { Host, HostConfig, SSHConfigImport } from './types';

export const listHosts = () => list<Host>('ListHosts');
export const getHost = (id: string) => call<Host>('GetHost', id);
/** Creates (empty id) or replaces a host; resolves with its id. */
export const saveHost = (host: HostConfig) => call<string>('SaveHost', host);
export const deleteHost = (id: string) => none('DeleteHost', id);
export const connect = (hostId: string) => none('Connect', hostId);
export const disconnect = (hostId: string) => none('Disconnect', hostId);
export const isConnected = (hostId: string) => flag('IsConnected', hostId);
export const testConnection = (host: HostConfig) => none('TestConnection', host);
/** The fingerprint of the key waiting for a trust decision ("SHA256:..."). */
export const getHostFingerprint = (host: string, port: number) => call<string>('GetHostFingerprint', host, port);
export const trustHost = (host: string, port: number) => none('TrustHost', host, port);
/** Replaces a changed key in known_hosts with the one the server now shows. */
export const replaceHostKey = (host: string, port: number) => none('ReplaceHostKey', host, port);
/** Writes the chosen hosts to a file the back end asks the user for. */
export const exportHosts = (ids: string[], includeSecrets: boolean) => call<unknown>('ExportHosts', ids, includeSecrets);
/** Reads hosts from a file the back end asks the user for; resolves with how many were added. */
export const importHosts = async () => (await call<number | null>('ImportHosts')) ?? 0;
/** ExportHosts with the secrets sealed under a passphrase (always includes them). */
export const exportHostsSealed = (ids: string[], passphrase: string) => call<unknown>('ExportHostsSealed', ids, passphrase);
/** Imports the sealed file ImportHosts answered "passphrase required" for; "" drops it. */
export const importSealedHosts = async (passphrase: string) =>
  (await call<number | null>('ImportSealedHosts', passphrase)) ?? 0;
/** Adds the hosts of ~/.ssh/config: how many, and why the rest were not added. */
export const importSSHConfig = async () =>
  (await call<SSHConfigImport | null>('ImportSSHConfig')) ?? { imported: 0, skipped: [] };

/** "hosts:imported": an export file was imported. */
export const onHostsImported = (fn: (count: number) => void) => subscribe('hosts:imported', fn);
/** "host:imported": a host was created from an opened link. */
export const onHostImported = (fn: (hostId: string) => void) => subscribe('host:imported', fn);
