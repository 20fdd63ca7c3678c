// The last known tmux sessions of each host, in the browser's local storage,
// so that a host's sessions show before it is connected again; and the age
// texts of the panel's rows.

import type { TmuxSession } from '../bridge/types';

export const CACHE_PREFIX = 'kelvssh:tmux:';

export interface CacheItem {
  hostName: string;
  sessions: TmuxSession[];
  /** Milliseconds since the Unix epoch. */
  cachedAt: number;
}

/** Storage that may be missing or refuse (private windows, quota): every failure counts as no item. */
export type StorageLike = Pick<Storage, 'getItem' | 'setItem' | 'key' | 'length'>;

export function defaultStorage(): StorageLike | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The host's item, or null when there is none or it cannot be read as one. */
export function readCache(storage: StorageLike | null, hostId: string): CacheItem | null {
  try {
    const raw = storage?.getItem(CACHE_PREFIX + hostId);
    if (!raw) return null;
    const v = JSON.parse(raw) as Partial<CacheItem> | null;
    if (!v || typeof v !== 'object' || !Array.isArray(v.sessions)) return null;
    const sessions = v.sessions.filter((s): s is TmuxSession => !!s && typeof s === 'object' && typeof s.name === 'string');
    return {
      hostName: typeof v.hostName === 'string' ? v.hostName : hostId,
      sessions,
      cachedAt: typeof v.cachedAt === 'number' && Number.isFinite(v.cachedAt) ? v.cachedAt : 0,
    };
  } catch {
    return null;
  }
}

/** Writes the host's item; a storage that refuses is ignored. */
export function writeCache(storage: StorageLike | null, hostId: string, item: CacheItem): void {
  try {
    storage?.setItem(CACHE_PREFIX + hostId, JSON.stringify(item));
  } catch {
    // Ignored: the cache is only a convenience.
  }
}

/** Host ids of every item, in storage order. */
export function cachedHostIds(storage: StorageLike | null): string[] {
  const ids: string[] = [];
  try {
    if (!storage) return ids;
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i);
      if (key?.startsWith(CACHE_PREFIX) && key.length > CACHE_PREFIX.length) ids.push(key.slice(CACHE_PREFIX.length));
    }
  } catch {
    // As far as it could be read.
  }
  return ids;
}

/** A session's age from its creation (Unix seconds): "45s", "1m", "3h", "2d". */
export function sessionAge(created: number, nowMs: number): string {
  const d = Math.max(0, Math.floor(nowMs / 1000) - created);
  if (d < 60) return `${d}s`;
  if (d < 3600) return `${Math.floor(d / 60)}m`;
  if (d < 86400) return `${Math.floor(d / 3600)}h`;
  return `${Math.floor(d / 86400)}d`;
}

/** How old a cache item is: "just now", "5m ago", "2h ago", "3d ago". */
export function cacheAge(cachedAt: number, nowMs: number): string {
  const d = Math.max(0, Math.floor((nowMs - cachedAt) / 1000));
  if (d < 60) return 'just now';
  if (d < 3600) return `${Math.floor(d / 60)}m ago`;
  if (d < 86400) return `${Math.floor(d / 3600)}h ago`;
  return `${Math.floor(d / 86400)}d ago`;
}
