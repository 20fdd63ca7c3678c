// @vitest-environment node
import { get } from 'svelte/store';
import { describe, expect, it, vi } from 'vitest';
import type { Host } from '../bridge/types';
import { createHostStore } from './hosts';
import { createSettingsStore } from './settings';

const h = (id: string) => ({ id, name: id, host: id }) as Host;

describe('host store', () => {
  it('load replaces the list (null as empty) and keeps it on failure with the error text', async () => {
    const listHosts = vi.fn<() => Promise<Host[]>>().mockResolvedValueOnce([h('a')]).mockRejectedValueOnce(new Error('db closed'));
    const store = createHostStore({ listHosts, saveHost: vi.fn(), deleteHost: vi.fn(), isConnected: vi.fn() });
    await store.load();
    expect(get(store.hosts)).toEqual([h('a')]);
    await store.load();
    expect(get(store.hosts)).toEqual([h('a')]);
    expect(get(store.error)).toBe('db closed');
    expect(get(store.loading)).toBe(false);
  });

  it('save returns the id and reloads; a failed save skips the reload', async () => {
    const listHosts = vi.fn(async () => [h('a')]);
    const saveHost = vi.fn().mockResolvedValueOnce('new-id').mockRejectedValueOnce(new Error('name required'));
    const store = createHostStore({ listHosts, saveHost, deleteHost: vi.fn(), isConnected: vi.fn() });
    await expect(store.save({ name: 'x', host: 'y', auth_type: 'password' })).resolves.toBe('new-id');
    expect(listHosts).toHaveBeenCalledTimes(1);
    await expect(store.save({ name: '', host: 'y', auth_type: 'password' })).rejects.toThrow('name required');
    expect(listHosts).toHaveBeenCalledTimes(1);
  });

  it('remove forgets the connection; a failed delete changes nothing', async () => {
    const deleteHost = vi.fn().mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error('local host'));
    const store = createHostStore({ listHosts: async () => [], saveHost: vi.fn(), deleteHost, isConnected: vi.fn() });
    store.setConnected('a', true);
    store.setConnected('b', true);
    await store.remove('a');
    await expect(store.remove('b')).rejects.toThrow('local host');
    expect([store.isConnected('a'), store.isConnected('b')]).toEqual([false, true]);
  });

  it('markConnected marks the hosts the back end is connected to; a failed ask changes nothing', async () => {
    const isConnected = vi.fn(async (id: string) => {
      if (id === 'c') throw new Error('bridge closed');
      return id === 'a';
    });
    const store = createHostStore({ listHosts: async () => [h('a'), h('b'), h('c')], saveHost: vi.fn(), deleteHost: vi.fn(), isConnected });
    await store.load();
    await store.markConnected();
    expect([store.isConnected('a'), store.isConnected('b'), store.isConnected('c')]).toEqual([true, false, false]);
    expect(isConnected.mock.calls.map((c) => c[0]).sort()).toEqual(['a', 'b', 'c']);
  });
});

describe('settings store', () => {
  it('derives preferences with their defaults', async () => {
    const store = createSettingsStore({ getAllSettings: async () => ({}), setSetting: vi.fn() });
    await store.load();
    const read = () => ({
      appTheme: get(store.appTheme),
      termFontSize: get(store.termFontSize),
      copyOnSelect: get(store.copyOnSelect),
      trimOnCopy: get(store.trimOnCopy),
      termBell: get(store.termBell),
      editorTheme: get(store.editorTheme),
    });
    expect(read()).toEqual({ appTheme: 'dark', termFontSize: 13, copyOnSelect: false, trimOnCopy: true, termBell: 'off', editorTheme: 'one-dark' });
    await store.set('appTheme', 'light');
    await store.set('termFontSize', '16');
    await store.set('trimOnCopy', 'false');
    expect(read()).toMatchObject({ appTheme: 'light', termFontSize: 16, trimOnCopy: false });
  });

  it('a failed load keeps the map; a failed set leaves it unchanged and rejects', async () => {
    const store = createSettingsStore({
      getAllSettings: async () => Promise.reject(new Error('x')),
      setSetting: async () => Promise.reject(new Error('disk full')),
    });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await store.load();
    await expect(store.set('language', 'de')).rejects.toThrow('disk full');
    expect(get(store.settings)).toEqual({});
  });
});
