import { describe, expect, it, vi } from 'vitest';
import { isSaveKey, onSaveKey } from './saveKey';

const press = (init: KeyboardEventInit) => {
  const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  document.body.dispatchEvent(e);
  return e;
};

describe('the save key', () => {
  it.each([
    [{ key: 's', ctrlKey: true }, true],
    [{ key: 's', metaKey: true }, true],
    [{ key: 'S', ctrlKey: true }, true],
    [{ key: 's', ctrlKey: true, shiftKey: true }, false],
    [{ key: 's', ctrlKey: true, altKey: true }, false],
    [{ key: 's' }, false],
    [{ key: 'w', ctrlKey: true }, false],
  ])('%j is the save key: %s', (init, yes) => {
    expect(isSaveKey({ ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...init })).toBe(yes);
  });

  it('runs every registered save and takes the key from the page', () => {
    const a = vi.fn();
    const b = vi.fn();
    const offA = onSaveKey(a);
    const offB = onSaveKey(b);
    const e = press({ key: 's', ctrlKey: true });
    expect(e.defaultPrevented).toBe(true);
    expect(a).toHaveBeenCalledTimes(1);
    expect(b).toHaveBeenCalledTimes(1);
    offA();
    press({ key: 's', ctrlKey: true });
    expect(a).toHaveBeenCalledTimes(1);
    expect(b).toHaveBeenCalledTimes(2);
    offB();
    expect(press({ key: 's', ctrlKey: true }).defaultPrevented).toBe(false);
  });
});
