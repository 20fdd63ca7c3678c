// Port forwards: stored definitions and running forwards.

import { call, list, none } from './core';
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
