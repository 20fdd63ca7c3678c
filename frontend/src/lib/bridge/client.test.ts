import { beforeEach, describe, expect, it, vi } from 'vitest';
import { Bridge, createBridge } from './client';
import { FakeSocket, MemoryTransport } from './testing';

function memoryBridge(handlers: Record<string, (...args: any[]) => unknown>) {
  const transport = new MemoryTransport(handlers);
  return { bridge: new Bridge(() => transport), transport };
}

describe('Bridge method wrappers', () => {
  const host = { name: 'box', host: 'box.lan', port: 22, auth_type: 'key' as const };
  it.each([
    ['ListHosts', (b: Bridge) => b.ListHosts(), []],
    ['GetHost', (b: Bridge) => b.GetHost('h1'), ['h1']],
    ['SaveHost', (b: Bridge) => b.SaveHost(host), [host]],
    ['DeleteHost', (b: Bridge) => b.DeleteHost('h1'), ['h1']],
    ['GetSetting', (b: Bridge) => b.GetSetting('theme'), ['theme']],
    ['SetSetting', (b: Bridge) => b.SetSetting('theme', 'light'), ['theme', 'light']],
    ['GetAllSettings', (b: Bridge) => b.GetAllSettings(), []],
    ['SaveSnippet', (b: Bridge) => b.SaveSnippet({ trigger: 'up', command: 'uptime' }), [{ trigger: 'up', command: 'uptime' }]],
    ['ListSnippets', (b: Bridge) => b.ListSnippets(), []],
    ['DeleteSnippet', (b: Bridge) => b.DeleteSnippet('s1'), ['s1']],
    ['ExportHosts', (b: Bridge) => b.ExportHosts(['a', 'b'], true), [['a', 'b'], true]],
    ['ImportHosts', (b: Bridge) => b.ImportHosts(), []],
    ['SetKelvorDBIntegration', (b: Bridge) => b.SetKelvorDBIntegration(false), [false]],
    ['SetSecurePassword', (b: Bridge) => b.SetSecurePassword('pw'), ['pw']],
    ['VerifySecurePassword', (b: Bridge) => b.VerifySecurePassword('pw'), ['pw']],
    ['CheckForUpdate', (b: Bridge) => b.CheckForUpdate(), []],
    ['GetVersionInfo', (b: Bridge) => b.GetVersionInfo(), []],
    ['GetAppEnvironment', (b: Bridge) => b.GetAppEnvironment(), []],
    ['ReportIssue', (b: Bridge) => b.ReportIssue({ title: 't' }), [{ title: 't' }]],
    ['DialogResponse', (b: Bridge) => b.DialogResponse('r1', '/tmp/x.json'), ['r1', '/tmp/x.json']],
  ])('%s calls the method of that name with its arguments in order', async (method, invoke, args) => {
    const { bridge, transport } = memoryBridge({ [method]: () => null });
    await invoke(bridge);
    expect(transport.calls).toEqual([{ method, args }]);
  });

  it.each([
    ['ListHosts', (b: Bridge) => b.ListHosts(), []],
    ['ListSnippets', (b: Bridge) => b.ListSnippets(), []],
    ['GetAllSettings', (b: Bridge) => b.GetAllSettings(), {}],
    ['GetSetting', (b: Bridge) => b.GetSetting('k'), ''],
    ['VerifySecurePassword', (b: Bridge) => b.VerifySecurePassword('x'), false],
  ])('%s turns a null answer into an empty value', async (method, invoke, empty) => {
    const { bridge } = memoryBridge({ [method]: () => null });
    await expect(invoke(bridge)).resolves.toEqual(empty);
  });

  it('passes values through untouched', async () => {
    const hosts = [{ id: 'h1', name: 'a', host: 'x', port: 22, username: 'u', auth_type: 'local' }];
    const { bridge } = memoryBridge({ ListHosts: () => hosts, SaveHost: () => 'new-id', ImportHosts: () => 3 });
    await expect(bridge.ListHosts()).resolves.toEqual(hosts);
    await expect(bridge.SaveHost({ name: 'b', host: 'y', auth_type: 'agent' })).resolves.toBe('new-id');
    await expect(bridge.ImportHosts()).resolves.toBe(3);
  });

  it('passes the back end error through', async () => {
    const { bridge } = memoryBridge({
      GetHost: (id: string) => {
        throw new Error(`host not found: ${id}`);
      },
    });
    await expect(bridge.GetHost('zz')).rejects.toThrow('host not found: zz');
  });
});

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
    await expect(bridge.ListHosts()).resolves.toEqual([{ id: 'h' }]);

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
