// Port forwards: stored definitions and running forwards.

import { call, list, none, subscribe } from './core';
import type { ActiveForward, ForwardConfig, ForwardStats } from './types';

/** Starts a forward on a connected host; resolves with the running forward's id. */
export const startForward = (hostId: string, config: ForwardConfig) => call<string>('StartForward', hostId, config);
export const stopForward = (forwardId: string) => none('StopForward', forwardId);
export const listActiveForwards = (hostId: string) => list<ActiveForward>('ListActiveForwards', hostId);
/** Creates (empty id) or replaces a definition; resolves with its id. */
export const saveForward = (config: ForwardConfig) => call<string>('SaveForward', config);
export const listForwards = (hostId: string) => list<ForwardConfig>('ListForwards', hostId);
export const deleteForward = (id: string) => none('DeleteForward', id);
/** Traffic counters of the host's running forwards. */
export const forwardStats = (hostId: string) => list<ForwardStats>('ForwardStats', hostId);

/** A forward the back end started on its own (auto-start on connect) that failed. */
export interface ForwardError {
  /** The definition's label, or "8080 → db:5432". */
  title: string;
  error: string;
}

/** "forward:error:<host id>": an auto-start forward of the host could not start. */
export const onForwardError = (hostId: string, fn: (e: ForwardError) => void) =>
  subscribe(`forward:error:${hostId}`, (...args: unknown[]) => {
    const e = (args[0] ?? {}) as Partial<ForwardError>;
    fn({ title: String(e.title ?? ''), error: String(e.error ?? '') });
  });
