import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ACK_STEP, adoptEarlySocket, backoffDelay, bridgeUrl, readToken, WebSocketTransport, type ConnectionState } from './ws-transport';
import { JOIN_LIMIT } from './frames';
import { FakeSocket } from './testing';

const utf8 = new TextDecoder();

/** Events as the transport hands them on (raw), and with output bytes decoded (events). */
function setup() {
  const events: [string, unknown[]][] = [];
  const raw: [string, unknown[]][] = [];
  const states: ConnectionState[] = [];
  const transport = new WebSocketTransport({
    url: 'ws://127.0.0.1:9/bridge?token=t',
    onEvent: (event, args) => {
      raw.push([event, args]);
      events.push([event, args.map((a) => (a instanceof Uint8Array ? utf8.decode(a) : a))]);
    },
    onStateChange: (s) => states.push(s),
    createSocket: FakeSocket.factory,
    backoff: { initialMs: 100, maxMs: 1000 },
  });
  return { transport, events, raw, states, socket: FakeSocket.latest() };
}

beforeEach(() => {
  FakeSocket.created = [];
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
});

describe('WebSocketTransport calls', () => {
  it('sends id, method and args and matches answers to calls by id, in any order', async () => {
    const { transport, socket } = setup();
    socket.open();
    const a = transport.call('GetHost', ['h1']);
    const b = transport.call('GetSetting', ['theme']);
    expect(socket.url).toBe('ws://127.0.0.1:9/bridge?token=t');
    expect(socket.frames()).toEqual([
      { id: 1, method: 'GetHost', args: ['h1'] },
      { id: 2, method: 'GetSetting', args: ['theme'] },
    ]);
    socket.receive({ id: 2, result: 'dark' });
    socket.receive({ id: 1, result: { id: 'h1', name: 'one' } });
    await expect(b).resolves.toBe('dark');
    await expect(a).resolves.toEqual({ id: 'h1', name: 'one' });
  });

  it.each([
    ['null result', { result: null }, null],
    ['missing result', {}, null],
    ['false', { result: false }, false],
    ['zero', { result: 0 }, 0],
    ['list', { result: [1, 2] }, [1, 2]],
  ])('resolves a %s as the value', async (_name, answer, expected) => {
    const { transport, socket } = setup();
    socket.open();
    const p = transport.call('M', []);
    socket.receive({ id: 1, ...answer });
    await expect(p).resolves.toEqual(expected);
  });

  it.each(['host not found: abc', 'field port: expected integer', 'ünïcödé "quoted"\nsecond line'])(
    'rejects with an Error whose message is exactly the error text: %j',
    async (text) => {
      const { transport, socket } = setup();
      socket.open();
      const p = transport.call('GetHost', ['abc']);
      socket.receive({ id: 1, error: text });
      const err = await p.catch((e: unknown) => e);
      expect(err).toBeInstanceOf(Error);
      expect((err as Error).message).toBe(text);
    },
  );

  it('ignores frames it cannot use and still answers later calls', async () => {
    const { transport, socket, events } = setup();
    socket.open();
    const p = transport.call('M', []);
    socket.receive('not json{');
    socket.receive({ id: 99, result: 'stray' });
    socket.receive({ something: 'else' });
    socket.receive([1, 2]);
    socket.receive({ id: 1, result: 'ok' });
    await expect(p).resolves.toBe('ok');
    expect(events).toEqual([]);
    // One warning per unusable frame, and per unusable item of a batch.
    expect(console.warn).toHaveBeenCalledTimes(5);
  });

  it('rejects a call whose arguments cannot be encoded, without sending it', async () => {
    const { transport, socket } = setup();
    socket.open();
    await expect(transport.call('M', [10n])).rejects.toThrow(/cannot encode arguments of M/);
    expect(socket.sent).toEqual([]);
  });
});

describe('WebSocketTransport events', () => {
  it('delivers events in arrival order with their arguments', () => {
    const { socket, events } = setup();
    socket.open();
    socket.receive({ event: 'dialog:request', args: [{ requestId: 'r1' }] });
    socket.receive({ event: 'hosts:changed' });
    socket.receive({ event: 'progress', args: [1, 'two'] });
    expect(events).toEqual([
      ['dialog:request', [{ requestId: 'r1' }]],
      ['hosts:changed', []],
      ['progress', [1, 'two']],
    ]);
  });

  it('takes a batch (a JSON array of frames) one frame at a time, in order', async () => {
    const { transport, socket, events } = setup();
    socket.open();
    const call = transport.call('TerminalInput', ['t1', 'ls\r']);
    socket.receive([
      { event: 'terminal:data:t1', args: ['l'] },
      { id: 1, result: null },
      { event: 'terminal:data:t1', args: ['s'] },
    ]);
    socket.receive({ event: 'terminal:data:t1', args: ['\r\n'] });
    await expect(call).resolves.toBeNull();
    expect(events).toEqual([
      ['terminal:data:t1', ['l']],
      ['terminal:data:t1', ['s']],
      ['terminal:data:t1', ['\r\n']],
    ]);
  });
});

/** Binary event records as the back end packs them: name length, name, text length (big-endian), text. */
function records(...items: [string, string | number[]][]): ArrayBuffer {
  const enc = new TextEncoder();
  const parts = items.map(([name, text]) => [enc.encode(name), typeof text === 'string' ? enc.encode(text) : Uint8Array.from(text)] as const);
  const out = new Uint8Array(parts.reduce((n, [name, text]) => n + 5 + name.length + text.length, 0));
  const view = new DataView(out.buffer);
  let at = 0;
  for (const [name, text] of parts) {
    out[at] = name.length;
    out.set(name, at + 1);
    view.setUint32(at + 1 + name.length, text.length);
    out.set(text, at + 5 + name.length);
    at += 5 + name.length + text.length;
  }
  return out.buffer;
}

describe('WebSocketTransport binary events', () => {
  it('asks for array buffers and takes records as events with one string, in order with text frames', () => {
    const { socket, events, raw } = setup();
    expect(socket.binaryType).toBe('arraybuffer');
    socket.open();
    socket.receive(
      records(
        ['terminal:data:t1', 'été € 😀'],
        ['terminal:data:t2', ''],
        ['terminal:data:t1', 'a"b\\c\n\u0000'],
        ['terminal:data:t1', [0x61, 0xff, 0x62]],
      ),
    );
    socket.receive({ event: 'terminal:closed:t1', args: [] });
    socket.receive(records(['terminal:data:t2', 'after']));
    expect(events).toEqual([
      ['terminal:data:t1', ['été € 😀']],
      ['terminal:data:t2', ['']],
      ['terminal:data:t1', ['a"b\\c\n\u0000a\ufffdb']],
      ['terminal:closed:t1', []],
      ['terminal:data:t2', ['after']],
    ]);
    // A terminal's output stays UTF-8 bytes, for the widget to parse as they are.
    expect(raw.map(([, [a]]) => a instanceof Uint8Array)).toEqual([true, true, true, false, true]);
  });

  it('joins the texts of records of one terminal that follow each other, also characters split between them', () => {
    const { socket, events } = setup();
    socket.open();
    const euro = [0xe2, 0x82, 0xac];
    const [t, u] = ['terminal:data:t', 'terminal:data:u'];
    socket.receive(records([t, 'a'], [t, [0x62, ...euro.slice(0, 1)]], [t, euro.slice(1)], [u, 'x'], [t, 'c']));
    expect(events).toEqual([
      [t, ['ab€']],
      [u, ['x']],
      [t, ['c']],
    ]);
  });

  it('keeps records of any other event apart', () => {
    const { socket, events } = setup();
    socket.open();
    socket.receive(records(['host:imported', 'h1'], ['host:imported', 'h2']));
    expect(events).toEqual([
      ['host:imported', ['h1']],
      ['host:imported', ['h2']],
    ]);
  });

  it('starts a new event past the join limit, but not inside a character', () => {
    const { socket, events } = setup();
    socket.open();
    const half = 'x'.repeat(JOIN_LIMIT / 2);
    const euro = [0xe2, 0x82, 0xac];
    const bytesOf = (s: string) => [...new TextEncoder().encode(s)];
    const t = 'terminal:data:t';
    socket.receive(records([t, half], [t, half], [t, 'y'], [t, [...bytesOf(half), euro[0]]], [t, [...euro.slice(1), ...bytesOf(half)]]));
    // Compared by length and shape: a failure would otherwise print 128 KiB of text.
    const texts = events.map(([, [text]]) => text as string);
    expect(texts.map((t) => t.length)).toEqual([JOIN_LIMIT, 1 + half.length + 1 + half.length]);
    expect(texts[0] === half + half).toBe(true);
    expect(texts[1] === 'y' + half + '€' + half).toBe(true);
  });

  const twoEvents = records(['a', 'one'], ['b', 'two']);
  const oneEvent = records(['a', 'one'], ['a', 'two']);
  it.each([
    ['inside the text', twoEvents.slice(0, twoEvents.byteLength - 1), [['a', ['one']]]],
    ['inside the length', twoEvents.slice(0, 10), [['a', ['one']]]],
    ['inside the first record', twoEvents.slice(0, 3), []],
    ['after a record of the same event', oneEvent.slice(0, oneEvent.byteLength - 2), [['a', ['one']]]],
  ])('keeps the records before one cut short %s, and warns', (_where, cut, want) => {
    const { socket, events } = setup();
    socket.open();
    socket.receive(cut);
    expect(events).toEqual(want);
    expect(console.warn).toHaveBeenCalledTimes(1);
  });
});

describe('WebSocketTransport acknowledging output', () => {
  const t1 = 'terminal:data:t1';
  const output = (chars: number) => records([t1, 'x'.repeat(chars)]);
  const acks = (socket: FakeSocket) => socket.sent.map((s) => JSON.parse(s)).filter((f) => 'ack' in f);

  function ackSetup(work: (event: string) => Promise<void> | void = () => {}, hiddenAheadLimit?: number) {
    const transport = new WebSocketTransport({
      url: 'ws://127.0.0.1:9/bridge?token=t',
      onEvent: (event) => work(event),
      createSocket: FakeSocket.factory,
      backoff: { initialMs: 100, maxMs: 1000 },
      hiddenAheadLimit,
    });
    const socket = FakeSocket.latest();
    socket.open();
    return { transport, socket };
  }

  it('acknowledges whole messages once a step of bytes is taken in, and nothing before', () => {
    const { socket } = ackSetup();
    const small = output(100);
    for (let i = 0; i < 20; i++) socket.receive(small);
    // An echoing terminal sends no acknowledgements.
    expect(acks(socket)).toEqual([]);
    const half = output(ACK_STEP / 2);
    socket.receive(half);
    socket.receive(half);
    expect(acks(socket)).toEqual([{ ack: 20 * small.byteLength + 2 * half.byteLength }]);
    socket.receive(half);
    expect(acks(socket)).toHaveLength(1);
  });

  it('acknowledges a message only when the work its events started is done', async () => {
    let finish!: () => void;
    const working = new Promise<void>((resolve) => (finish = resolve));
    const { socket } = ackSetup((event) => (event === t1 ? working : undefined));
    const message = output(ACK_STEP);
    socket.receive(message);
    await Promise.resolve();
    expect(acks(socket)).toEqual([]);
    finish();
    await vi.waitFor(() => expect(acks(socket)).toEqual([{ ack: message.byteLength }]));
  });

  it('acknowledges at once in a page the user does not see, whose timers the browser slows down', () => {
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('visible');
    const { transport, socket } = ackSetup(() => new Promise<void>(() => {}));
    const first = output(ACK_STEP / 2);
    socket.receive(first);
    expect(acks(socket)).toEqual([]);
    // Going out of sight, what is still being taken in counts as taken...
    visibility.mockReturnValue('hidden');
    document.dispatchEvent(new Event('visibilitychange'));
    expect(acks(socket)).toEqual([]);
    // ...and what comes from now on counts at once.
    const second = output(ACK_STEP / 2);
    socket.receive(second);
    expect(acks(socket)).toEqual([{ ack: first.byteLength + second.byteLength }]);
    transport.close();
  });

  it('a hidden page acknowledges ahead of its widgets only up to its limit, then as they take output in', async () => {
    vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    const finishers: (() => void)[] = [];
    const { transport, socket } = ackSetup(() => new Promise<void>((resolve) => finishers.push(resolve)), 2 * ACK_STEP);
    const message = output(ACK_STEP);
    const size = message.byteLength;
    for (let i = 0; i < 4; i++) socket.receive(output(ACK_STEP));
    // Two messages fill the limit: acknowledged at once. The other two wait for their widget.
    expect(acks(socket)).toEqual([{ ack: size }, { ack: size }]);
    finishers[2]();
    await vi.waitFor(() => expect(acks(socket)).toHaveLength(3));
    // Once the widget has taken in what was acknowledged ahead, there is room again.
    finishers[0]();
    finishers[1]();
    await new Promise((r) => setTimeout(r)); // the settled work is counted off
    socket.receive(output(ACK_STEP));
    await vi.waitFor(() => expect(acks(socket)).toHaveLength(4));
    finishers[3]();
    await vi.waitFor(() => expect(acks(socket)).toHaveLength(5));
    expect(acks(socket).every((a) => a.ack === size)).toBe(true);
    transport.close();
  });

  it('a message from before a reconnect, taken in later, does not widen a hidden page\'s limit', async () => {
    vi.useFakeTimers();
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('visible');
    const finishers: (() => void)[] = [];
    const { transport, socket } = ackSetup(() => new Promise<void>((resolve) => finishers.push(resolve)), 2 * ACK_STEP);
    socket.receive(output(ACK_STEP));
    socket.drop();
    vi.advanceTimersByTime(100);
    const next = FakeSocket.latest();
    next.open();
    finishers[0]();
    await vi.runAllTimersAsync();
    visibility.mockReturnValue('hidden');
    for (let i = 0; i < 3; i++) next.receive(output(ACK_STEP));
    expect(acks(next)).toHaveLength(2);
    transport.close();
  });

  it('does not acknowledge on a new connection what came on the old one', async () => {
    vi.useFakeTimers();
    let finish!: () => void;
    const working = new Promise<void>((resolve) => (finish = resolve));
    const { transport, socket } = ackSetup(() => working);
    socket.receive(output(ACK_STEP));
    socket.drop();
    vi.advanceTimersByTime(100);
    const next = FakeSocket.latest();
    next.open();
    finish();
    await vi.runAllTimersAsync();
    expect(acks(socket)).toEqual([]);
    expect(acks(next)).toEqual([]);
    transport.close();
  });
});

describe('WebSocketTransport connection', () => {
  it('queues calls made before the socket opens and sends them in order on open', async () => {
    const { transport, socket } = setup();
    const a = transport.call('A', [1]);
    const b = transport.call('B', [2]);
    expect(socket.sent).toEqual([]);
    socket.open();
    expect(socket.frames().map((f) => f.method)).toEqual(['A', 'B']);
    socket.receive({ id: 1, result: 'a' });
    socket.receive({ id: 2, result: 'b' });
    await expect(Promise.all([a, b])).resolves.toEqual(['a', 'b']);
  });

  it('rejects calls in flight when the socket closes, and sends queued ones after reconnecting', async () => {
    vi.useFakeTimers();
    const { transport, socket, states } = setup();
    socket.open();
    const inFlight = transport.call('ListHosts', []);
    socket.drop();
    await expect(inFlight).rejects.toThrow(
      'bridge: connection to the back end was lost before ListHosts was answered',
    );

    const queued = transport.call('GetAllSettings', []);
    expect(FakeSocket.created).toHaveLength(1);
    vi.advanceTimersByTime(100);
    expect(FakeSocket.created).toHaveLength(2);
    const second = FakeSocket.latest();
    second.open();
    expect(second.frames()).toEqual([{ id: 2, method: 'GetAllSettings', args: [] }]);
    second.receive({ id: 2, result: { theme: 'dark' } });
    await expect(queued).resolves.toEqual({ theme: 'dark' });
    expect(states).toEqual(['open', 'reconnecting', 'open']);
  });

  it('waits longer after each failed attempt, up to the limit, and starts over once connected', () => {
    vi.useFakeTimers();
    const { socket } = setup();
    const waits: number[] = [];
    let current = socket;
    for (let i = 0; i < 6; i++) {
      current.drop();
      const before = FakeSocket.created.length;
      let waited = 0;
      while (FakeSocket.created.length === before) {
        vi.advanceTimersByTime(50);
        waited += 50;
      }
      waits.push(waited);
      current = FakeSocket.latest();
    }
    expect(waits).toEqual([100, 200, 400, 800, 1000, 1000]);

    current.open();
    current.drop();
    vi.advanceTimersByTime(99);
    const count = FakeSocket.created.length;
    vi.advanceTimersByTime(1);
    expect(FakeSocket.created.length).toBe(count + 1);
  });

  it('close() rejects every call, stops reconnecting and refuses new calls', async () => {
    vi.useFakeTimers();
    const { transport, socket, states } = setup();
    socket.open();
    const sent = transport.call('A', []);
    socket.drop();
    await expect(sent).rejects.toThrow(/lost before A/);
    const queued = transport.call('B', []);
    transport.close();
    await expect(queued).rejects.toThrow('bridge: connection closed before B was answered');
    vi.advanceTimersByTime(10_000);
    expect(FakeSocket.created).toHaveLength(1);
    await expect(transport.call('C', [])).rejects.toThrow('bridge: connection is closed');
    expect(states.at(-1)).toBe('closed');
  });

  it('keeps answers of the new socket apart from a late close of the old one', async () => {
    vi.useFakeTimers();
    const { transport, socket } = setup();
    const oldClose = socket.onclose!;
    socket.drop();
    vi.advanceTimersByTime(100);
    const second = FakeSocket.latest();
    second.open();
    const p = transport.call('M', []);
    oldClose({ code: 1006 }); // a stale event from the first socket changes nothing
    second.receive({ id: 1, result: 'fine' });
    await expect(p).resolves.toBe('fine');
  });

  it('retries when the socket cannot even be created', () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    let fail = true;
    const made: string[] = [];
    const transport = new WebSocketTransport({
      url: 'ws://x/bridge?token=t',
      onEvent: () => {},
      createSocket: (url) => {
        made.push(url);
        if (fail) throw new Error('SyntaxError');
        return new FakeSocket(url);
      },
      backoff: { initialMs: 100, maxMs: 1000 },
    });
    expect(transport.state).toBe('reconnecting');
    fail = false;
    vi.advanceTimersByTime(100);
    expect(made).toHaveLength(2);
    FakeSocket.latest().open();
    expect(transport.state).toBe('open');
  });
});

describe('backoffDelay', () => {
  it.each([
    [0, 250],
    [1, 500],
    [4, 4000],
    [5, 5000],
    [1000, 5000],
  ])('attempt %i waits %i ms by default', (attempt, ms) => {
    expect(backoffDelay(attempt)).toBe(ms);
  });
});

describe('page address', () => {
  it.each([
    ['#token=abc123', 'abc123'],
    ['#token=a+b/c=', 'a+b/c='],
    ['#x=1&token=t%20k&y=2', 't k'],
    ['token=bare', 'bare'],
    ['#token=', null],
    ['#tokens=abc', null],
    ['', null],
  ])('readToken(%j) is %j', (hash, token) => {
    expect(readToken(hash)).toBe(token);
  });

  it.each([
    [{ protocol: 'http:', host: '127.0.0.1:4321' }, 'abc', 'ws://127.0.0.1:4321/bridge?token=abc&batch=1&binary=1'],
    [{ protocol: 'https:', host: 'example.test' }, 'a+b/c=', 'wss://example.test/bridge?token=a%2Bb%2Fc%3D&batch=1&binary=1'],
  ])('bridgeUrl(%j, %j) is %j', (loc, token, url) => {
    expect(bridgeUrl(loc, token)).toBe(url);
  });
});

describe('the socket opened early by the page', () => {
  const url = 'ws://127.0.0.1:9/bridge?token=t';

  it('is taken over once, already open: queued calls go out at once', async () => {
    const early = new FakeSocket(url);
    early.open();
    const holder: { __kelvorEarlySocket?: unknown } = { __kelvorEarlySocket: early };
    const states: ConnectionState[] = [];
    const transport = new WebSocketTransport({
      url,
      onEvent: () => {},
      onStateChange: (s) => states.push(s),
      createSocket: adoptEarlySocket(holder, FakeSocket.factory),
    });
    expect(holder.__kelvorEarlySocket).toBeUndefined();
    expect(states).toEqual(['open']);
    const call = transport.call('ListHosts', []);
    expect(early.frames()).toEqual([{ id: 1, method: 'ListHosts', args: [] }]);
    early.receive({ id: 1, result: [] });
    await expect(call).resolves.toEqual([]);
    // After a drop the transport opens a socket of its own.
    vi.useFakeTimers();
    early.drop();
    vi.advanceTimersByTime(250);
    expect(FakeSocket.latest()).not.toBe(early);
    transport.close();
  });

  it('is taken over while still connecting, and opens as usual', () => {
    const early = new FakeSocket(url);
    const transport = new WebSocketTransport({
      url,
      onEvent: () => {},
      createSocket: adoptEarlySocket({ __kelvorEarlySocket: early }, FakeSocket.factory),
    });
    const call = transport.call('ListHosts', []);
    expect(early.sent).toEqual([]);
    early.open();
    expect(early.frames()).toEqual([{ id: 1, method: 'ListHosts', args: [] }]);
    void call.catch(() => {});
    transport.close();
  });

  it('is not used when closed or opened to another address', () => {
    const closed = new FakeSocket(url);
    closed.readyState = 3;
    const other = new FakeSocket('ws://127.0.0.1:9/bridge?token=other');
    for (const early of [closed, other]) {
      const make = adoptEarlySocket({ __kelvorEarlySocket: early }, FakeSocket.factory);
      const socket = make(url);
      expect(socket).not.toBe(early);
      expect((socket as FakeSocket).url).toBe(url);
    }
    expect(other.closedByClient).toBe(true);
  });
});
