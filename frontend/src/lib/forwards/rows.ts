// What the forwards panel shows for a definition, and the form's rules.

import type { ActiveForward, ForwardConfig } from '../bridge/types';

export type Direction = ForwardConfig['direction'];

export const DEFAULT_LOCAL_HOST = '127.0.0.1';

/** The form's inputs: all texts but the direction and the flag. */
export interface ForwardForm {
  label: string;
  direction: Direction;
  localHost: string;
  localPort: string;
  remoteHost: string;
  remotePort: string;
  autoStart: boolean;
}

export function initialForm(): ForwardForm {
  return { label: '', direction: 'local', localHost: DEFAULT_LOCAL_HOST, localPort: '', remoteHost: '', remotePort: '', autoStart: false };
}

/** The form filled from a stored definition (Edit). */
export function formFromConfig(cfg: ForwardConfig): ForwardForm {
  return {
    label: cfg.label ?? '',
    direction: cfg.direction,
    localHost: cfg.local_host || DEFAULT_LOCAL_HOST,
    localPort: String(cfg.local_port),
    remoteHost: cfg.remote_host ?? '',
    remotePort: String(cfg.remote_port),
    autoStart: cfg.auto_start === true,
  };
}

/** A row's title: the label, else "8080 → db:5432". */
export function forwardTitle(cfg: ForwardConfig): string {
  return cfg.label || `${cfg.local_port} → ${cfg.remote_host}:${cfg.remote_port}`;
}

/** A row's detail line: "Local → Remote · 127.0.0.1:8080 ⇒ db:5432". */
export function forwardDetail(cfg: ForwardConfig): string {
  const dir = cfg.direction === 'remote' ? 'Remote → Local' : 'Local → Remote';
  return `${dir} · ${cfg.local_host || DEFAULT_LOCAL_HOST}:${cfg.local_port} ⇒ ${cfg.remote_host}:${cfg.remote_port}`;
}

/**
 * The running forward a saved definition counts as: the first in the active
 * list with the same local port and direction (ids are not compared).
 */
export function runningForward(def: ForwardConfig, active: ActiveForward[]): ActiveForward | undefined {
  return active.find((a) => a.config.local_port === def.local_port && a.config.direction === def.direction);
}

/**
 * A port text read as a decimal integer from its leading digits: blanks and a
 * sign may come first, "80x" reads as 80; null when there are no leading digits.
 */
export function parsePort(text: string): number | null {
  const m = /^\s*([+-]?\d+)/.exec(text);
  return m ? Number.parseInt(m[1], 10) : null;
}

const validPort = (p: number | null): p is number => p !== null && p >= 1 && p <= 65535;

/** The first failed check's text, or null when the form can be saved. */
export function validateForm(form: ForwardForm): string | null {
  if (form.remoteHost.trim() === '') return 'Remote host is required.';
  if (!validPort(parsePort(form.localPort))) return 'Local port must be 1–65535.';
  if (!validPort(parsePort(form.remotePort))) return 'Remote port must be 1–65535.';
  return null;
}

/** The record SaveForward gets for a valid form. */
export function recordFromForm(form: ForwardForm, hostId: string, editingId: string | null): ForwardConfig {
  return {
    id: editingId ?? '',
    host_id: hostId,
    label: form.label.trim(),
    direction: form.direction,
    local_host: form.localHost.trim() || DEFAULT_LOCAL_HOST,
    local_port: parsePort(form.localPort) ?? 0,
    remote_host: form.remoteHost.trim(),
    remote_port: parsePort(form.remotePort) ?? 0,
    auto_start: form.autoStart,
  };
}

/**
 * True when a local forward would listen on an address other computers can
 * reach: anything but a loopback address or the name "localhost".
 */
export function listensBeyondLoopback(cfg: Pick<ForwardConfig, 'direction' | 'local_host'>): boolean {
  if (cfg.direction !== 'local') return false;
  const host = (cfg.local_host || DEFAULT_LOCAL_HOST).trim().toLowerCase().replace(/^\[(.*)\]$/, '$1');
  if (host === 'localhost' || host === '::1') return false;
  return !/^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(host);
}

/** A byte count for a row: "0 B", "512 B", "1.5 KiB", "1.00 GiB". */
export function formatBytes(n: number): string {
  const units = ['B', 'KiB', 'MiB', 'GiB', 'TiB'];
  let value = n;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  if (unit === 0) return `${value} B`;
  return `${value >= 100 ? value.toFixed(0) : value >= 10 ? value.toFixed(1) : value.toFixed(2)} ${units[unit]}`;
}
