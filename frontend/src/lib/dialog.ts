// Helpers for the "dialog:request" event, where the back end asks the page
// for a file or folder path.

import type { DialogRequest } from './bridge';

function text(v: unknown): string | undefined {
  return typeof v === 'string' ? v : undefined;
}

/** The request in an event argument, or null when it lacks a request id. */
export function parseDialogRequest(arg: unknown): DialogRequest | null {
  if (typeof arg !== 'object' || arg === null) return null;
  const o = arg as Record<string, unknown>;
  const requestId = text(o.requestId);
  if (!requestId) return null;
  return {
    requestId,
    kind: text(o.kind) ?? 'open',
    title: text(o.title),
    defaultName: text(o.defaultName),
    filters: o.filters,
  };
}

/**
 * A short description of the file filters, whatever shape they come in:
 * "*.json" texts, or objects with a name (displayName/name) and pattern(s).
 */
export function describeFilters(filters: unknown): string {
  if (!Array.isArray(filters)) return '';
  const parts: string[] = [];
  for (const f of filters) {
    if (typeof f === 'string') {
      if (f) parts.push(f);
      continue;
    }
    if (typeof f !== 'object' || f === null) continue;
    const o = f as Record<string, unknown>;
    const name = text(o.displayName) ?? text(o.name) ?? '';
    const raw = o.patterns ?? o.pattern ?? o.extensions;
    const patterns = (Array.isArray(raw) ? raw : [raw]).filter((p): p is string => typeof p === 'string' && p !== '');
    const pattern = patterns.join(', ');
    if (name && pattern && !name.includes(pattern)) parts.push(`${name} (${pattern})`);
    else if (name || pattern) parts.push(name || pattern);
  }
  return parts.join('; ');
}
