// The notification stack: short messages shown as toasts over the page, read
// out by screen readers through one live region (shell/Toasts.svelte).

import { writable, type Readable } from 'svelte/store';

export type NoticeKind = 'error' | 'info' | 'success';

export interface Notice {
  id: number;
  kind: NoticeKind;
  message: string;
}

export interface NoticeInput {
  kind?: NoticeKind;
  message: string;
  /** How long it stays; 0 keeps it until dismissed. Errors stay longer than the rest. */
  timeoutMs?: number;
}

/** At most this many at once; the oldest goes first. */
export const NOTICE_LIMIT = 5;
export const INFO_TIMEOUT_MS = 4000;
export const ERROR_TIMEOUT_MS = 8000;

const list = writable<Notice[]>([]);
const timers = new Map<number, ReturnType<typeof setTimeout>>();
let counter = 0;

export const notices: Readable<Notice[]> = { subscribe: list.subscribe };

/** Shows a notice; returns its id. The same message twice in a row is shown once, its timer restarted. */
export function notify(input: NoticeInput): number {
  const kind = input.kind ?? 'info';
  const timeout = input.timeoutMs ?? (kind === 'error' ? ERROR_TIMEOUT_MS : INFO_TIMEOUT_MS);
  let id = 0;
  list.update((all) => {
    const last = all.at(-1);
    if (last && last.kind === kind && last.message === input.message) {
      id = last.id;
      return all;
    }
    id = ++counter;
    const next = [...all, { id, kind, message: input.message }];
    for (const gone of next.slice(0, Math.max(0, next.length - NOTICE_LIMIT))) clearTimer(gone.id);
    return next.slice(-NOTICE_LIMIT);
  });
  clearTimer(id);
  if (timeout > 0) timers.set(id, setTimeout(() => dismiss(id), timeout));
  return id;
}

export function dismiss(id: number): void {
  clearTimer(id);
  list.update((all) => all.filter((n) => n.id !== id));
}

export function dismissAll(): void {
  for (const id of timers.keys()) clearTimer(id);
  list.set([]);
}

function clearTimer(id: number): void {
  const t = timers.get(id);
  if (t !== undefined) clearTimeout(t);
  timers.delete(id);
}
