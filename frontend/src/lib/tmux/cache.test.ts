import { describe, expect, it } from 'vitest';
import { CACHE_PREFIX, cacheAge, cachedHostIds, readCache, sessionAge, writeCache } from './cache';
import { memoryStorage } from './memoryStorage';

describe('session cache', () => {
  it('writes and reads an item under "kelvssh:tmux:" + host id', () => {
    const st = memoryStorage();
    const item = { hostName: 'web-1', sessions: [{ name: 'main', windows: 2, created: 100, attached: true }], cachedAt: 1234 };
    writeCache(st, 'h1', item);
    expect(JSON.parse(st.map.get('kelvssh:tmux:h1')!)).toEqual(item);
    expect(readCache(st, 'h1')).toEqual(item);
    expect(readCache(st, 'h2')).toBeNull();
  });

  it.each([
    ['not JSON', '{oops'],
    ['null', 'null'],
    ['a number', '42'],
    ['no session list', '{"hostName":"x","cachedAt":1}'],
    ['a session list that is not a list', '{"hostName":"x","sessions":{"name":"a"},"cachedAt":1}'],
  ])('reads a corrupt item (%s) as none', (_what, raw) => {
    expect(readCache(memoryStorage({ [`${CACHE_PREFIX}h1`]: raw }), 'h1')).toBeNull();
  });

  it('keeps what it can of an item with odd fields', () => {
    const raw = JSON.stringify({ sessions: [{ name: 'a' }, null, { windows: 3 }, 'b'], cachedAt: 'yesterday' });
    expect(readCache(memoryStorage({ [`${CACHE_PREFIX}h1`]: raw }), 'h1')).toEqual({ hostName: 'h1', sessions: [{ name: 'a' }], cachedAt: 0 });
  });

  it('ignores a storage that refuses, or none at all', () => {
    const st = memoryStorage({ [`${CACHE_PREFIX}h1`]: '{"hostName":"a","sessions":[],"cachedAt":1}' }, true);
    expect(readCache(st, 'h1')).toBeNull();
    expect(() => writeCache(st, 'h1', { hostName: 'a', sessions: [], cachedAt: 1 })).not.toThrow();
    expect(cachedHostIds(st)).toEqual([]);
    expect(readCache(null, 'h1')).toBeNull();
    expect(cachedHostIds(null)).toEqual([]);
  });

  it('lists the host ids of the cache items only', () => {
    const st = memoryStorage({ [`${CACHE_PREFIX}h1`]: '{}', other: '1', [`${CACHE_PREFIX}h2`]: '{}', [CACHE_PREFIX]: '{}' });
    expect(cachedHostIds(st)).toEqual(['h1', 'h2']);
  });
});

describe('ages', () => {
  const now = 1_700_000_000_000;
  const nowS = now / 1000;
  it.each([
    [nowS, '0s'],
    [nowS - 59, '59s'],
    [nowS - 90, '1m'],
    [nowS - 3599, '59m'],
    [nowS - 3600, '1h'],
    [nowS - 86399, '23h'],
    [nowS - 86400 * 3 - 5, '3d'],
    [nowS + 30, '0s'],
  ])('a session created at %d is %s old', (created, want) => {
    expect(sessionAge(created, now)).toBe(want);
  });

  it.each([
    [now - 30_000, 'just now'],
    [now - 59_999, 'just now'],
    [now - 60_000, '1m ago'],
    [now - 2 * 3600_000, '2h ago'],
    [now - 86400_000 * 2, '2d ago'],
  ])('a cache written at %d reads %s', (at, want) => {
    expect(cacheAge(at, now)).toBe(want);
  });
});
