import { describe, expect, it } from 'vitest';
import { relaySocket, type RelayScope, type RelaySocket } from './socket-relay';
import type { WorkerCommand, WorkerNote } from './worker-socket';

/** A worker scope: notes the relay posts, and how often it closed itself. */
function scope() {
  const s: RelayScope & { notes: WorkerNote[]; moved: unknown[]; closed: number; tell(c: WorkerCommand): void } = {
    notes: [],
    moved: [],
    closed: 0,
    onmessage: null,
    postMessage(note, transfer) {
      s.notes.push(note);
      s.moved.push(...(transfer ?? []));
    },
    close() {
      s.closed++;
    },
    tell(command) {
      s.onmessage?.({ data: command });
    },
  };
  return s;
}

/** A socket the test drives, as the browser's would behave. */
class Socket implements RelaySocket {
  binaryType = 'blob';
  readonly sent: string[] = [];
  closedByRelay = false;
  onopen: (() => void) | null = null;
  onmessage: ((ev: { data: unknown }) => void) | null = null;
  onclose: (() => void) | null = null;
  constructor(readonly url: string) {}
  send(text: string): void {
    this.sent.push(text);
  }
  close(): void {
    this.closedByRelay = true;
    this.onclose?.();
  }
}

/** One message of binary records of terminal output, as the back end packs it. */
function records(...texts: string[]): ArrayBuffer {
  const enc = new TextEncoder();
  const name = enc.encode('terminal:data:t1');
  const parts = texts.map((t) => enc.encode(t));
  const out = new Uint8Array(parts.reduce((n, t) => n + 5 + name.length + t.length, 0));
  let at = 0;
  for (const t of parts) {
    out[at] = name.length;
    out.set(name, at + 1);
    new DataView(out.buffer).setUint32(at + 1 + name.length, t.length);
    out.set(t, at + 5 + name.length);
    at += 5 + name.length + t.length;
  }
  return out.buffer;
}

function relay() {
  const s = scope();
  const sockets: Socket[] = [];
  relaySocket(s, (url) => {
    sockets.push(new Socket(url));
    return sockets.at(-1)!;
  });
  return { s, sockets };
}

describe('relaySocket', () => {
  it('opens the address once and relays frames both ways, binary ones read into events', () => {
    const { s, sockets } = relay();
    s.tell({ open: 'ws://h/bridge' });
    s.tell({ open: 'ws://other/' });
    expect(sockets.map((x) => x.url)).toEqual(['ws://h/bridge']);
    const [socket] = sockets;
    expect(socket.binaryType).toBe('arraybuffer');
    socket.onopen?.();
    s.tell({ send: '{"id":1}' });
    expect(socket.sent).toEqual(['{"id":1}']);
    const message = records('été ', '€');
    socket.onmessage?.({ data: '{"event":"x","args":[]}' });
    socket.onmessage?.({ data: message });
    const size = message.byteLength;
    expect(s.notes).toEqual([
      { open: true },
      { text: '{"event":"x","args":[]}' },
      { records: [{ event: 'terminal:data:t1', args: [expect.any(Uint8Array)] }], bytes: size },
    ]);
    // The output is a view into the message's own buffer, which goes to the page with the note.
    const output = (s.notes[2] as { records: { args: Uint8Array[] }[] }).records[0].args[0];
    expect(new TextDecoder().decode(output)).toBe('été €');
    expect(output.buffer).toBe(message);
    expect(s.moved).toEqual([message]);
  });

  it.each([
    ['the page closes it', (socket: Socket, s: ReturnType<typeof scope>) => s.tell({ close: true })],
    ['the other side closes it', (socket: Socket) => socket.onclose?.()],
  ])('says the socket closed, once, and ends the worker when %s', (_name, end) => {
    const { s, sockets } = relay();
    s.tell({ open: 'ws://h/' });
    sockets[0].onopen?.();
    end(sockets[0], s);
    sockets[0].onclose?.();
    expect(s.notes).toEqual([{ open: true }, { closed: true }]);
    expect(s.closed).toBe(1);
  });

  it('says the socket closed when it cannot be made, or is closed before it was opened', () => {
    const failing = scope();
    relaySocket(failing, () => {
      throw new SyntaxError('bad address');
    });
    failing.tell({ open: 'nonsense' });
    const early = relay();
    early.s.tell({ close: true });
    early.s.tell({ open: 'ws://h/' });
    for (const s of [failing, early.s]) {
      expect(s.notes).toEqual([{ closed: true }]);
      expect(s.closed).toBe(1);
    }
    expect(early.sockets).toEqual([]);
  });
});
