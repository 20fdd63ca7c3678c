import { describe, expect, it, vi } from 'vitest';
import { EventHub } from './events';

describe('EventHub', () => {
  it('calls listeners in subscription order with the event arguments', () => {
    const hub = new EventHub();
    const calls: string[] = [];
    hub.subscribe('e', (a, b) => calls.push(`first ${a} ${b}`));
    hub.subscribe('e', (a) => calls.push(`second ${a}`));
    hub.subscribe('other', () => calls.push('wrong event'));
    hub.emit('e', [1, 2]);
    expect(calls).toEqual(['first 1 2', 'second 1']);
  });

  it('unsubscribes only the one subscription, even for the same function twice', () => {
    const hub = new EventHub();
    const fn = vi.fn();
    const off1 = hub.subscribe('e', fn);
    hub.subscribe('e', fn);
    off1();
    off1();
    hub.emit('e', []);
    expect(fn).toHaveBeenCalledTimes(1);
    expect(hub.listenerCount('e')).toBe(1);
  });

  it('unsubscribeAll drops every listener of that event and no other', () => {
    const hub = new EventHub();
    const a = vi.fn();
    const b = vi.fn();
    hub.subscribe('e', a);
    hub.subscribe('e', a);
    hub.subscribe('f', b);
    hub.unsubscribeAll('e');
    hub.emit('e', []);
    hub.emit('f', []);
    expect(a).not.toHaveBeenCalled();
    expect(b).toHaveBeenCalledTimes(1);
  });

  it('keeps going when a listener throws, and reports the failure', () => {
    const report = vi.fn();
    const hub = new EventHub(report);
    const after = vi.fn();
    hub.subscribe('e', () => {
      throw new Error('boom');
    });
    hub.subscribe('e', after);
    hub.emit('e', ['x']);
    expect(after).toHaveBeenCalledWith('x');
    expect(report).toHaveBeenCalledWith(expect.objectContaining({ message: 'boom' }), 'e');
  });

  it('returns nothing unless a listener returned a promise, then waits for all of them', async () => {
    const report = vi.fn();
    const hub = new EventHub(report);
    hub.subscribe('plain', () => 1);
    expect(hub.emit('plain', [])).toBeUndefined();
    expect(hub.emit('nobody', [])).toBeUndefined();

    let finish!: () => void;
    const order: string[] = [];
    hub.subscribe('e', () => new Promise<void>((r) => (finish = r)).then(() => order.push('slow')));
    hub.subscribe('e', () => Promise.reject(new Error('late boom')));
    hub.subscribe('e', () => order.push('sync'));
    const done = hub.emit('e', []);
    expect(done).toBeInstanceOf(Promise);
    let settled = false;
    void done!.then(() => (settled = true));
    await Promise.resolve();
    await Promise.resolve();
    expect(settled).toBe(false);
    finish();
    await done;
    expect(order).toEqual(['sync', 'slow']);
    expect(report).toHaveBeenCalledWith(expect.objectContaining({ message: 'late boom' }), 'e');
  });

  it('a listener that unsubscribes during dispatch does not skip the next one', () => {
    const hub = new EventHub();
    const calls: string[] = [];
    const off = hub.subscribe('e', () => {
      calls.push('a');
      off();
    });
    hub.subscribe('e', () => calls.push('b'));
    hub.emit('e', []);
    hub.emit('e', []);
    expect(calls).toEqual(['a', 'b', 'b']);
  });

  it.each([
    ['removes the later one', (hub: EventHub, offB: () => void) => offB()],
    ['unsubscribes every listener of the event', (hub: EventHub) => hub.unsubscribeAll('e')],
  ])('a listener removed during dispatch by an earlier one is not called (the earlier one %s)', (_name, remove) => {
    const hub = new EventHub();
    const calls: string[] = [];
    let offB = () => {};
    hub.subscribe('e', () => {
      calls.push('a');
      remove(hub, offB);
    });
    offB = hub.subscribe('e', () => calls.push('b'));
    hub.emit('e', []);
    expect(calls).toEqual(['a']);
  });

  it('decodes output bytes for text listeners; a bytes listener gets them as they came', () => {
    const hub = new EventHub();
    const bytes = new TextEncoder().encode('été €');
    const seen: unknown[][] = [];
    hub.subscribe('terminal:data:t', (...args: unknown[]) => seen.push(['text', ...args]));
    hub.subscribeBytes('terminal:data:t', (...args: unknown[]) => seen.push(['bytes', ...args]));
    hub.subscribe('terminal:data:t', (...args: unknown[]) => seen.push(['text', ...args]));
    hub.emit('terminal:data:t', [bytes, 7]);
    hub.emit('terminal:data:t', ['plain']);
    expect(seen).toEqual([
      ['text', 'été €', 7],
      ['bytes', bytes, 7],
      ['text', 'été €', 7],
      ['text', 'plain'],
      ['bytes', 'plain'],
      ['text', 'plain'],
    ]);
    expect(seen[1][1]).toBe(bytes);
  });
});
