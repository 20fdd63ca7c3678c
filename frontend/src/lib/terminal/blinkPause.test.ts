// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BLINK_RESUME_MS, BlinkPause, namesBlinkMode } from './blinkPause';

/** The widget's blink option, with every change recorded. */
function option(initial: boolean) {
  const o = {
    on: initial,
    changes: [] as boolean[],
    get: () => o.on,
    set: (on: boolean) => {
      o.on = on;
      o.changes.push(on);
    },
  };
  return o;
}

describe('BlinkPause', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('holds the cursor still while keys keep coming and blinks again once they stop', () => {
    const o = option(true);
    const pause = new BlinkPause(o);
    pause.typed();
    expect(o.on).toBe(false);
    // Each key restarts the wait.
    for (let i = 0; i < 5; i++) {
      vi.advanceTimersByTime(BLINK_RESUME_MS - 1);
      pause.typed();
      expect(o.on).toBe(false);
    }
    vi.advanceTimersByTime(BLINK_RESUME_MS - 1);
    expect(o.on).toBe(false);
    vi.advanceTimersByTime(1);
    expect(o.on).toBe(true);
    // One change off and one back on, however many keys.
    expect(o.changes).toEqual([false, true]);
  });

  it('leaves a cursor that does not blink alone', () => {
    const o = option(false);
    const pause = new BlinkPause(o);
    pause.typed();
    vi.advanceTimersByTime(BLINK_RESUME_MS * 3);
    expect(o.changes).toEqual([]);
  });

  it.each([
    ['switches blinking off', false],
    ['switches blinking on', true],
  ])('keeps what the remote side chose when it %s during a pause', (_name, remote) => {
    const o = option(true);
    const pause = new BlinkPause(o);
    pause.typed();
    pause.remoteSet();
    o.set(remote); // as the widget then applies it
    vi.advanceTimersByTime(BLINK_RESUME_MS * 3);
    expect(o.on).toBe(remote);
    expect(o.changes).toEqual([false, remote]);
    // Typing afterwards pauses again only a blinking cursor.
    pause.typed();
    vi.advanceTimersByTime(BLINK_RESUME_MS);
    expect(o.changes).toEqual(remote ? [false, true, false, true] : [false, false]);
  });

  it('does not touch the widget after dispose', () => {
    const o = option(true);
    const pause = new BlinkPause(o);
    pause.typed();
    pause.dispose();
    vi.advanceTimersByTime(BLINK_RESUME_MS * 3);
    expect(o.changes).toEqual([false]);
  });
});

describe('namesBlinkMode', () => {
  it.each([
    [[12], true],
    [[1049, 12], true],
    [[25], false],
    [[1], false],
    [[[12]], false], // a sub-parameter is not mode 12
    [[], false],
  ] as [(number | number[])[], boolean][])('%j -> %s', (params, expected) => {
    expect(namesBlinkMode(params)).toBe(expected);
  });
});
