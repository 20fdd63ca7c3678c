// The lock screen's rules: when the page locks (inactivity, focus loss, the
// "Lock Now" command) and how it unlocks. Nothing locks while secure mode is
// off. Connections, terminals and transfers go on underneath: locking only
// covers the page.

import { writable, type Readable } from 'svelte/store';
import { inDesktop, subscribe } from '../bridge/core';
import { verifySecurePassword } from '../bridge/services';

export interface LockConfig {
  secureMode: boolean;
  /** Seconds of inactivity before locking; 0 = never. */
  timeoutSec: number;
  lockOnFocusLoss: boolean;
  /** Whether an unlock password is stored. */
  passwordSet: boolean;
}

/** The lock settings as the settings map holds them. */
export function lockConfigFrom(map: Record<string, string>): LockConfig {
  const t = Number.parseInt(map.secure_timeout ?? '0', 10);
  return {
    secureMode: map.secure_mode === 'true',
    timeoutSec: Number.isFinite(t) && t > 0 ? t : 0,
    lockOnFocusLoss: map.secure_lost_focus === 'true',
    passwordSet: !!map.secure_password,
  };
}

export interface Timers {
  set(fn: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const realTimers: Timers = {
  set: (fn, ms) => setTimeout(fn, ms),
  clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

export interface LockController {
  locked: Readable<boolean>;
  passwordSet: Readable<boolean>;
  configure(cfg: LockConfig): void;
  /** A mouse move, key press or click anywhere in the page. */
  activity(): void;
  /** The window lost the focus. */
  blur(): void;
  /** "Lock Now": locks only while secure mode is on. */
  lockNow(): void;
  unlock(): void;
  isLocked(): boolean;
  /** Whether an inactivity timer is running (tests). */
  pending(): boolean;
}

export function createLockController(timers: Timers = realTimers): LockController {
  const locked = writable(false);
  const passwordSet = writable(false);
  let isLocked = false;
  let cfg: LockConfig = { secureMode: false, timeoutSec: 0, lockOnFocusLoss: false, passwordSet: false };
  let timer: unknown = null;

  const cancel = () => {
    if (timer !== null) timers.clear(timer);
    timer = null;
  };
  const lock = () => {
    cancel();
    isLocked = true;
    locked.set(true);
  };
  const restart = () => {
    cancel();
    if (!cfg.secureMode || cfg.timeoutSec <= 0 || isLocked) return;
    timer = timers.set(() => {
      timer = null;
      if (cfg.secureMode) lock();
    }, cfg.timeoutSec * 1000);
  };

  return {
    locked: { subscribe: locked.subscribe },
    passwordSet: { subscribe: passwordSet.subscribe },
    configure(next) {
      const timing = next.secureMode !== cfg.secureMode || next.timeoutSec !== cfg.timeoutSec;
      cfg = next;
      passwordSet.set(next.passwordSet);
      if (timing) restart();
    },
    activity: restart,
    blur() {
      if (cfg.secureMode && cfg.lockOnFocusLoss && !isLocked) lock();
    },
    lockNow() {
      if (cfg.secureMode && !isLocked) lock();
    },
    unlock() {
      isLocked = false;
      locked.set(false);
      restart();
    },
    isLocked: () => isLocked,
    pending: () => timer !== null,
  };
}

export type UnlockResult = 'unlocked' | 'wrong' | 'failed';

/** Checks a typed password; a failed call keeps the lock without a message. */
export async function tryUnlock(
  text: string,
  verify: (pw: string) => Promise<boolean> = verifySecurePassword,
): Promise<UnlockResult> {
  try {
    return (await verify(text)) ? 'unlocked' : 'wrong';
  } catch {
    return 'failed';
  }
}

/** Ctrl+Shift+L (Cmd on macOS): "Lock Now" as the browser page has it. */
export function isLockShortcut(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>): boolean {
  return (e.ctrlKey || e.metaKey) && e.shiftKey && !e.altKey && e.key.toLowerCase() === 'l';
}

/**
 * Wires the controller to the page: the settings map, activity, focus loss,
 * the "menu:lock" event and, in browser mode (where no native menu has the
 * accelerator), Ctrl+Shift+L. Returns the function that undoes it all.
 */
export function watchLock(
  lock: LockController,
  settings: Readable<Record<string, string>>,
  win: Window = window,
  on: typeof subscribe = subscribe,
): () => void {
  const offSettings = settings.subscribe((m) => lock.configure(lockConfigFrom(m)));
  const activity = () => lock.activity();
  const onkey = (e: KeyboardEvent) => {
    if (!inDesktop() && isLockShortcut(e)) {
      e.preventDefault();
      lock.lockNow();
      return;
    }
    activity();
  };
  const onblur = () => lock.blur();
  win.addEventListener('mousemove', activity, true);
  win.addEventListener('mousedown', activity, true);
  win.addEventListener('click', activity, true);
  win.addEventListener('keydown', onkey, true);
  win.addEventListener('blur', onblur);
  const offMenu = on('menu:lock', () => lock.lockNow());
  return () => {
    offSettings();
    offMenu();
    win.removeEventListener('mousemove', activity, true);
    win.removeEventListener('mousedown', activity, true);
    win.removeEventListener('click', activity, true);
    win.removeEventListener('keydown', onkey, true);
    win.removeEventListener('blur', onblur);
  };
}

/** The page's one lock. */
export const pageLock = createLockController();
