import { get, writable } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createLockController, isLockShortcut, lockConfigFrom, tryUnlock, watchLock } from './lock';

const on = (timeoutSec: number, extra: Partial<ReturnType<typeof lockConfigFrom>> = {}) => ({
  secureMode: true,
  timeoutSec,
  lockOnFocusLoss: false,
  passwordSet: false,
  ...extra,
});

describe('lockConfigFrom', () => {
  it.each([
    [{}, { secureMode: false, timeoutSec: 0, lockOnFocusLoss: false, passwordSet: false }],
    [
      { secure_mode: 'true', secure_timeout: '30', secure_lost_focus: 'true', secure_password: '$2a$10$x' },
      { secureMode: true, timeoutSec: 30, lockOnFocusLoss: true, passwordSet: true },
    ],
    [{ secure_mode: 'yes', secure_timeout: 'soon' }, { secureMode: false, timeoutSec: 0, lockOnFocusLoss: false, passwordSet: false }],
  ])('%j', (map, want) => expect(lockConfigFrom(map as Record<string, string>)).toEqual(want));
});

describe('lock controller', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('locks after the timeout, and activity restarts the timer', () => {
    const l = createLockController();
    l.configure(on(30));
    vi.advanceTimersByTime(20_000);
    l.activity();
    vi.advanceTimersByTime(20_000);
    expect(l.isLocked()).toBe(false);
    vi.advanceTimersByTime(10_000);
    expect(get(l.locked)).toBe(true);
    expect(l.pending()).toBe(false);
  });

  it('turning secure mode off or the timeout to never cancels a pending lock', () => {
    for (const off of [{ ...on(30), secureMode: false }, on(0)]) {
      const l = createLockController();
      l.configure(on(30));
      vi.advanceTimersByTime(20_000);
      l.configure(off);
      expect(l.pending()).toBe(false);
      vi.advanceTimersByTime(60_000);
      l.activity();
      vi.advanceTimersByTime(60_000);
      expect(l.isLocked()).toBe(false);
    }
  });

  it('nothing locks while secure mode is off', () => {
    const l = createLockController();
    l.configure({ secureMode: false, timeoutSec: 30, lockOnFocusLoss: true, passwordSet: false });
    l.activity();
    l.blur();
    l.lockNow();
    vi.advanceTimersByTime(120_000);
    expect(l.isLocked()).toBe(false);
  });

  it('focus loss locks at once only with lock on focus loss', () => {
    const l = createLockController();
    l.configure(on(0));
    l.blur();
    expect(l.isLocked()).toBe(false);
    l.configure(on(1800, { lockOnFocusLoss: true }));
    l.blur();
    expect(l.isLocked()).toBe(true);
  });

  it('no timer runs while locked; unlocking restarts it', () => {
    const l = createLockController();
    l.configure(on(30));
    l.lockNow();
    l.activity();
    expect(l.pending()).toBe(false);
    l.unlock();
    expect(l.pending()).toBe(true);
    vi.advanceTimersByTime(30_000);
    expect(l.isLocked()).toBe(true);
  });
});

describe('tryUnlock', () => {
  it('maps the answers', async () => {
    expect(await tryUnlock('x', async () => true)).toBe('unlocked');
    expect(await tryUnlock('x', async () => false)).toBe('wrong');
    expect(await tryUnlock('x', () => Promise.reject(new Error('gone')))).toBe('failed');
  });
});

describe('watchLock', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('follows the settings map and the page activity', () => {
    const l = createLockController();
    const settings = writable<Record<string, string>>({});
    const off = watchLock(l, settings, window, () => () => {});
    settings.set({ secure_mode: 'true', secure_timeout: '30' });
    vi.advanceTimersByTime(25_000);
    window.dispatchEvent(new MouseEvent('mousemove'));
    vi.advanceTimersByTime(25_000);
    expect(l.isLocked()).toBe(false);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'L', ctrlKey: true, shiftKey: true }));
    expect(l.isLocked()).toBe(true);
    off();
  });

  it('recognises the shortcut', () => {
    const k = (key: string, m: Partial<KeyboardEvent>) => ({ key, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...m });
    expect(isLockShortcut(k('L', { ctrlKey: true, shiftKey: true }))).toBe(true);
    expect(isLockShortcut(k('l', { ctrlKey: true }))).toBe(false);
    expect(isLockShortcut(k('L', { ctrlKey: true, shiftKey: true, altKey: true }))).toBe(false);
  });
});
