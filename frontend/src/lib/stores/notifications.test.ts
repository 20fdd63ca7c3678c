import { get } from 'svelte/store';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dismiss, dismissAll, ERROR_TIMEOUT_MS, INFO_TIMEOUT_MS, NOTICE_LIMIT, notices, notify } from './notifications';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  dismissAll();
  vi.useRealTimers();
});

const texts = () => get(notices).map((n) => n.message);

describe('notifications', () => {
  it('shows notices in order and removes each after its time; errors stay longer', () => {
    notify({ message: 'saved' });
    notify({ kind: 'error', message: 'open file: permission denied' });
    expect(get(notices).map((n) => [n.kind, n.message])).toEqual([
      ['info', 'saved'],
      ['error', 'open file: permission denied'],
    ]);
    vi.advanceTimersByTime(INFO_TIMEOUT_MS);
    expect(texts()).toEqual(['open file: permission denied']);
    vi.advanceTimersByTime(ERROR_TIMEOUT_MS - INFO_TIMEOUT_MS);
    expect(texts()).toEqual([]);
  });

  it('shows the same message twice in a row once, restarting its time', () => {
    const a = notify({ kind: 'error', message: 'lost' });
    vi.advanceTimersByTime(ERROR_TIMEOUT_MS - 1);
    const b = notify({ kind: 'error', message: 'lost' });
    expect(b).toBe(a);
    vi.advanceTimersByTime(ERROR_TIMEOUT_MS - 1);
    expect(texts()).toEqual(['lost']);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual([]);
  });

  it('keeps at most the newest few; 0 keeps a notice until dismissed', () => {
    const sticky = notify({ message: 'sticky', timeoutMs: 0 });
    vi.advanceTimersByTime(ERROR_TIMEOUT_MS * 10);
    expect(texts()).toEqual(['sticky']);
    dismiss(sticky);
    for (let i = 0; i < NOTICE_LIMIT + 2; i++) notify({ message: `n${i}` });
    expect(texts()).toEqual(Array.from({ length: NOTICE_LIMIT }, (_, i) => `n${i + 2}`));
  });
});
