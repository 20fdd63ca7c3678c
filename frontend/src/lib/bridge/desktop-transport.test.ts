import { beforeEach, describe, expect, it, vi } from 'vitest';
import { DesktopTransport, findDesktopHandler, type DesktopHost } from './desktop-transport';

function setup(
  reply: (message: string) => unknown = () => ({ result: null }),
  work: (event: string, args: unknown[]) => Promise<void> | void = () => {},
) {
  const posted: string[] = [];
  const handler = {
    postMessage: vi.fn((message: string) => {
      posted.push(message);
      return reply(message);
    }),
  };
  const host: DesktopHost = { webkit: { messageHandlers: { kelvor: handler } } };
  const events: [string, unknown[]][] = [];
  const transport = new DesktopTransport(
    handler,
    (e, a) => {
      events.push([e, a]);
      return work(e, a);
    },
    host,
  );
  return { transport, host, posted, events };
}

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

describe('DesktopTransport calls', () => {
  it('posts the call as JSON text with a fresh id each time', async () => {
    const { transport, posted } = setup(() => Promise.resolve({ result: 'id-1' }));
    await expect(transport.call('SaveHost', [{ name: 'a' }])).resolves.toBe('id-1');
    await transport.call('ListHosts', []);
    expect(posted.map((p) => JSON.parse(p))).toEqual([
      { id: 1, method: 'SaveHost', args: [{ name: 'a' }] },
      { id: 2, method: 'ListHosts', args: [] },
    ]);
  });

  it.each([
    ['an answer object', () => Promise.resolve({ result: [1] }), [1]],
    ['an answer as JSON text', () => Promise.resolve('{"result":{"a":1}}'), { a: 1 }],
    ['an answer without result', () => Promise.resolve({}), null],
    ['a plain (not promised) answer', () => ({ result: 7 }), 7],
  ])('resolves %s', async (_name, reply, expected) => {
    const { transport } = setup(reply);
    await expect(transport.call('M', [])).resolves.toEqual(expected);
  });

  it.each([
    ['an error answer', () => Promise.resolve({ error: 'host not found: x' }), 'host not found: x'],
    ['an error answer as text', () => Promise.resolve('{"error":"denied"}'), 'denied'],
    ['a rejected post', () => Promise.reject(new Error('handler gone')), 'handler gone'],
    ['a rejected post with text', () => Promise.reject('no reply'), 'no reply'],
    ['an answer that is not JSON', () => Promise.resolve('<html>'), 'bridge: answer to M is not JSON'],
    ['a malformed answer', () => Promise.resolve(42), 'bridge: malformed answer from the back end'],
  ])('rejects on %s with the exact text', async (_name, reply, message) => {
    const { transport } = setup(reply);
    const err = await transport.call('M', []).catch((e: unknown) => e);
    expect(err).toBeInstanceOf(Error);
    expect((err as Error).message).toBe(message);
  });
});

describe('DesktopTransport events', () => {
  it('dispatches a batch one event at a time, in order', () => {
    const { host, events } = setup();
    host.__kelvorEmit!([
      { event: 'a', args: [1] },
      { event: 'b' },
      { event: 'a', args: [2, 'x'] },
    ]);
    host.__kelvorEmit!([{ event: 'c', args: [] }]);
    expect(events).toEqual([
      ['a', [1]],
      ['b', []],
      ['a', [2, 'x']],
      ['c', []],
    ]);
  });

  it.each([
    ['JSON text', '[{"event":"a","args":[1]},{"event":"b","args":[2]}]', [['a', [1]], ['b', [2]]]],
    ['a single event', { event: 'a', args: [1] }, [['a', [1]]]],
    ['malformed items among good ones', [{ event: 'a' }, null, { args: [] }, { event: 5 }, { event: 'b' }], [['a', []], ['b', []]]],
    ['text that is not JSON', 'nope', []],
  ])('accepts %s', (_name, batch, expected) => {
    const { host, events } = setup();
    host.__kelvorEmit!(batch);
    expect(events).toEqual(expected);
  });

  it('returns nothing for a batch no listener is still working on', () => {
    const { host, events } = setup();
    expect(host.__kelvorEmit!([{ event: 'a' }, { event: 'b' }])).toBeUndefined();
    expect(host.__kelvorEmit!('nope')).toBeUndefined();
    expect(events).toHaveLength(2);
  });

  it('holds the batch open until the work of every event in it has settled, failed work included', async () => {
    const settle = new Map<string, { resolve: () => void; reject: (e: Error) => void }>();
    const { host, events } = setup(undefined, (event) =>
      event === 'plain'
        ? undefined
        : new Promise<void>((resolve, reject) => void settle.set(event, { resolve, reject })),
    );
    const handedOver = host.__kelvorEmit!([{ event: 'out1' }, { event: 'plain' }, { event: 'out2' }]);
    expect(handedOver).toBeInstanceOf(Promise);
    // Every event is dispatched at once, in order; only the hand-over waits.
    expect(events.map(([e]) => e)).toEqual(['out1', 'plain', 'out2']);
    let ended = false;
    void handedOver!.then(() => (ended = true));

    settle.get('out2')!.resolve();
    await Promise.resolve();
    await Promise.resolve();
    expect(ended).toBe(false);
    settle.get('out1')!.reject(new Error('widget gone'));
    await expect(handedOver).resolves.toBeUndefined();
    expect(ended).toBe(true);
  });

  it('removes its emit hook on close, but not one installed after it', () => {
    const a = setup();
    a.transport.close();
    expect(a.host.__kelvorEmit).toBeUndefined();

    const b = setup();
    const other = () => {};
    b.host.__kelvorEmit = other;
    b.transport.close();
    expect(b.host.__kelvorEmit).toBe(other);
  });
});

describe('findDesktopHandler', () => {
  const handler = { postMessage: () => null };
  it.each([
    ['the kelvor handler', { webkit: { messageHandlers: { kelvor: handler } } }, handler],
    ['a plain browser window', {}, null],
    ['another handler only', { webkit: { messageHandlers: { other: handler } } }, null],
    ['a handler without postMessage', { webkit: { messageHandlers: { kelvor: {} } } }, null],
    ['nothing at all', undefined, null],
  ])('finds %s', (_name, win, expected) => {
    expect(findDesktopHandler(win)).toBe(expected);
  });
});
