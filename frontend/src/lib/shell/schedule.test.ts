// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EventHub } from '../bridge/events';
import { subscribeMenu } from './menu';
import { startUpdateSchedule } from './update';

afterEach(() => vi.useRealTimers());

describe('update schedule', () => {
  it('hands over version information at once and one update check 3 s later', async () => {
    vi.useFakeTimers();
    const seen: unknown[] = [];
    const backend = {
      getVersionInfo: vi.fn(async () => ({ currentVersion: 'v1.0.4' })),
      checkForUpdate: vi.fn(async () => ({ updateAvailable: true })),
    };
    startUpdateSchedule((i) => seen.push(i), backend);
    await vi.advanceTimersByTimeAsync(2999);
    expect(seen).toEqual([{ currentVersion: 'v1.0.4' }]);
    await vi.advanceTimersByTimeAsync(1);
    expect(seen).toEqual([{ currentVersion: 'v1.0.4' }, { updateAvailable: true }]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(backend.checkForUpdate).toHaveBeenCalledTimes(1);
  });

  it('ignores failures and empty answers, and stops when cancelled', async () => {
    vi.useFakeTimers();
    const seen: unknown[] = [];
    const backend = { getVersionInfo: vi.fn(async () => null), checkForUpdate: vi.fn(async () => Promise.reject(new Error('offline'))) };
    const cancel = startUpdateSchedule((i) => seen.push(i), backend);
    await vi.advanceTimersByTimeAsync(3000);
    expect(seen).toEqual([]);
    const backend2 = { getVersionInfo: vi.fn(async () => null), checkForUpdate: vi.fn(async () => ({})) };
    startUpdateSchedule(() => {}, backend2)();
    await vi.advanceTimersByTimeAsync(3000);
    expect(backend2.checkForUpdate).not.toHaveBeenCalled();
    cancel();
  });
});

describe('menu events', () => {
  it('route to the layout handlers; new-connection and new-tab do nothing', () => {
    const hub = new EventHub();
    const log: string[] = [];
    const off = subscribeMenu(
      {
        toggleSidebar: () => log.push('sidebar'),
        closeActiveTab: () => log.push('close'),
        openSettings: () => log.push('settings'),
        zoom: (s) => log.push(`zoom-${s}`),
      },
      (e, fn) => hub.subscribe(e, fn),
    );
    for (const e of ['toggle-sidebar', 'close-tab', 'settings', 'zoom-in', 'zoom-out', 'zoom-reset', 'new-connection', 'new-tab']) {
      hub.emit(`menu:${e}`, []);
    }
    expect(log).toEqual(['sidebar', 'close', 'settings', 'zoom-in', 'zoom-out', 'zoom-reset']);
    off();
    hub.emit('menu:settings', []);
    expect(log.length).toBe(6);
  });
});
