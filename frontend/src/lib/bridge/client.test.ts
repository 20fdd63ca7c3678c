import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createBridge } from './client';
import { FakeSocket } from './testing';

describe('createBridge', () => {
  beforeEach(() => {
    FakeSocket.created = [];
  });

  function fakeWindow(extra: object, href = 'http://127.0.0.1:5000/#token=tok') {
    const url = new URL(href);
    return { location: { protocol: url.protocol, host: url.host, hash: url.hash }, ...extra } as unknown as Window;
  }

  it('uses a WebSocket to the page origin with the token from the address', async () => {
    const bridge = createBridge({ win: fakeWindow({}), createSocket: FakeSocket.factory });
    expect(bridge.transport.kind).toBe('websocket');
    const socket = FakeSocket.latest();
    expect(socket.url).toBe('ws://127.0.0.1:5000/bridge?token=tok&batch=1&binary=1');

    const got: unknown[] = [];
    bridge.subscribe('dialog:request', (req) => got.push(req));
    socket.open();
    socket.receive({ event: 'dialog:request', args: [{ requestId: 'r9' }] });
    expect(got).toEqual([{ requestId: 'r9' }]);
    bridge.close();
  });

  it('reports the connection state to listeners', () => {
    const bridge = createBridge({ win: fakeWindow({}), createSocket: FakeSocket.factory });
    const states: string[] = [];
    bridge.onConnectionState((s) => states.push(s));
    FakeSocket.latest().open();
    FakeSocket.latest().drop();
    bridge.close();
    expect(states).toEqual(['connecting', 'open', 'reconnecting', 'closed']);
  });

  it('uses the desktop handler when the window has one, even with a token in the address', async () => {
    const postMessage = vi.fn(async (_msg: string) => ({ result: [{ id: 'h' }] }));
    const win = fakeWindow({ webkit: { messageHandlers: { kelvor: { postMessage } } } });
    const bridge = createBridge({ win, createSocket: FakeSocket.factory });
    expect(bridge.transport.kind).toBe('desktop');
    expect(bridge.connectionState).toBe('open');
    expect(FakeSocket.created).toHaveLength(0);
    await expect(bridge.call('ListHosts')).resolves.toEqual([{ id: 'h' }]);

    const seen: unknown[] = [];
    bridge.subscribe('a', (x) => seen.push(['a', x]));
    bridge.subscribe('b', (x) => seen.push(['b', x]));
    (win as unknown as { __kelvorEmit: (b: unknown) => void }).__kelvorEmit([
      { event: 'b', args: [1] },
      { event: 'a', args: [2] },
      { event: 'b', args: [3] },
    ]);
    expect(seen).toEqual([
      ['b', 1],
      ['a', 2],
      ['b', 3],
    ]);
  });

  it('refuses to start without a token in a browser', () => {
    expect(() => createBridge({ win: fakeWindow({}, 'http://127.0.0.1:5000/'), createSocket: FakeSocket.factory })).toThrow(
      /no access token/,
    );
    expect(FakeSocket.created).toHaveLength(0);
  });
});
