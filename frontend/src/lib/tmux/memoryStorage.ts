// A local storage for tests, over a Map.

import type { StorageLike } from './cache';

/** A Storage over a Map; `refuse` makes every call throw, as a locked-down browser does. */
export function memoryStorage(init: Record<string, string> = {}, refuse = false): StorageLike & { map: Map<string, string> } {
  const map = new Map(Object.entries(init));
  const guard = () => {
    if (refuse) throw new DOMException('denied', 'SecurityError');
  };
  return {
    map,
    get length() {
      guard();
      return map.size;
    },
    key: (i) => (guard(), [...map.keys()][i] ?? null),
    getItem: (k) => (guard(), map.get(k) ?? null),
    setItem: (k, v) => {
      guard();
      map.set(k, v);
    },
  };
}
