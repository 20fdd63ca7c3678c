// Helpers for the "dialog:request" event, where the back end asks the page
// for a file or folder path.

import { dialogResponse, onDialogRequest } from '../bridge/services';
import type { DialogRequest } from '../bridge/types';
import { reporting } from '../bridge/errors';
import { writable, type Readable } from 'svelte/store';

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

/** Hands the user's choice back to the back end; an empty path means cancelled. */
export function answerRequest(requestId: string, path: string): Promise<void> {
  return dialogResponse(requestId, path);
}

export interface ChooserEntry {
  request: DialogRequest;
  close: (path?: string) => void;
}

// The in-page choosers waiting, first on screen. They have their own host
// (ChooserHost, drawn above the dialog service's): the dialog that asked the
// back end for a path (the export dialog, the host editor) stays open under it.
const choosers = writable<ChooserEntry[]>([]);
export const chooserQueue: Readable<ChooserEntry[]> = { subscribe: choosers.subscribe };

/** Queues a chooser for the request; resolves when it closes. */
export function showChooser(request: DialogRequest): Promise<string | undefined> {
  return new Promise((resolve) => {
    const entry: ChooserEntry = {
      request,
      close: (path) => {
        choosers.update((all) => all.filter((e) => e !== entry));
        resolve(path);
      },
    };
    choosers.update((all) => [...all, entry]);
  });
}

/**
 * Shows the in-page file chooser for every "dialog:request" (browser mode),
 * one after the other; returns the function that stops.
 */
export function followDialogRequests(): () => void {
  const open = new Set<string>();
  return onDialogRequest((arg: unknown) => {
    const req = parseDialogRequest(arg);
    if (!req) {
      console.warn('dialog:request without a request id', arg);
      return;
    }
    if (open.has(req.requestId)) return;
    open.add(req.requestId);
    void showChooser(req)
      .catch(reporting('show the file chooser'))
      .finally(() => open.delete(req.requestId));
  });
}
