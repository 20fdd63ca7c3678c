// The export dialog's rules: which hosts it offers and selects, when Export
// may run, and the call it makes (plain, or sealed under a passphrase).

import { errorText } from '../bridge/errors';
import { exportHosts, exportHostsSealed } from '../bridge/hosts';
import type { Host } from '../bridge/types';

/** Every host but the built-in local one, in the given order. */
export function offeredHosts(all: readonly Host[]): Host[] {
  return all.filter((h) => h.auth_type !== 'local');
}

/** The preselected ids that are offered when there are any, else every offered host. */
export function initialSelection(hosts: readonly Host[], preselectedIds: readonly string[]): Set<string> {
  return new Set(preselectedIds.length > 0 ? preselectedIds : hosts.map((h) => h.id));
}

/** "user@address:port" (22 when the record has no port). */
export function hostLine(h: Pick<Host, 'username' | 'host' | 'port'>): string {
  return `${h.username ?? ''}@${h.host}:${h.port || 22}`;
}

export function canExport(selected: ReadonlySet<string>, exporting: boolean): boolean {
  return selected.size > 0 && !exporting;
}

export interface ExportRequest {
  ids: string[];
  includeSecrets: boolean;
  /** Empty: the secrets (when included) go in plain text. */
  passphrase: string;
  confirm: string;
}

export interface ExportApi {
  exportHosts(ids: string[], includeSecrets: boolean): Promise<unknown>;
  exportHostsSealed(ids: string[], passphrase: string): Promise<unknown>;
}

/** Runs the export; resolves with an error text to show ('' on success). */
export async function runExport(req: ExportRequest, api: ExportApi = { exportHosts, exportHostsSealed }): Promise<string> {
  const sealed = req.includeSecrets && req.passphrase !== '';
  if (sealed && req.passphrase !== req.confirm) return 'Passphrases do not match';
  try {
    if (sealed) await api.exportHostsSealed(req.ids, req.passphrase);
    else await api.exportHosts(req.ids, req.includeSecrets);
    return '';
  } catch (err) {
    return errorText(err) || 'Export failed';
  }
}

/** Opens the export dialog over the current host list: for one host (preselected) or for all. */
export async function openExportDialog(all: readonly Host[], host: Host | null): Promise<void> {
  const { openDialog } = await import('../stores/dialogs');
  const { default: ExportDialog } = await import('./ExportDialog.svelte');
  await openDialog(ExportDialog, { hosts: offeredHosts(all), preselectedIds: host ? [host.id] : [] });
}
