// Bridge over a WebSocket, for the page served by `kelvorssh --serve`.
//
// Frames are JSON text:
//   page → back end   {"id": N, "method": "Name", "args": [...]}
//   back end → page   {"id": N, "result": ...} | {"id": N, "error": "text"}
//                     {"event": "name", "args": [...]}
//                     [frame, frame, ...]   several of the above at once
// The page asks for the batched form ("&batch=1" on the address): when the
// back end has more than one frame waiting, as while a terminal streams
// output, it sends them as one array, which is taken in order. It also asks
// for binary frames ("&binary=1"): events whose one argument is a string
// (terminal output) come as binary records (readRecords), which spares the
// escaping and parsing of every byte of output as JSON. Text and binary
// messages arrive in the order the back end emitted their contents. The
// page acknowledges the binary messages it has taken in,
//   page → back end   {"ack": N}   N more bytes of them taken in,
// and the back end holds terminal output back while too much is not.
// In a browser with workers the socket itself runs in one (WorkerSocket).
// Calls made while the socket is not open wait in a queue and go out, in
// order, as soon as it opens. When the socket closes, calls already sent are
// rejected (their answers are lost) and the transport reconnects with backoff.

import { classifyFrame, errorMessage, isDecodedRecords, readRecords, settleAnswer } from './frames';
import type { EventSink, Transport } from './types';
import { CONNECTING, OPEN, WorkerSocket, type EarlyWorker } from './worker-socket';

/** The part of the browser's WebSocket this transport uses. */
export interface SocketLike {
  readonly readyState: number;
  binaryType?: string;
  send(data: string): void;
  close(code?: number, reason?: string): void;
  onopen: ((ev: any) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  onclose: ((ev: any) => void) | null;
  onerror: ((ev: any) => void) | null;
}

export type SocketFactory = (url: string) => SocketLike;

export type ConnectionState = 'connecting' | 'open' | 'reconnecting' | 'closed';

export interface Backoff {
  initialMs: number;
  maxMs: number;
}

export const DEFAULT_BACKOFF: Backoff = { initialMs: 250, maxMs: 5000 };

export interface WebSocketTransportOptions {
  url: string;
  onEvent: EventSink;
  onStateChange?: (state: ConnectionState) => void;
  createSocket?: SocketFactory;
  backoff?: Backoff;
  /** HIDDEN_AHEAD_LIMIT unless given. */
  hiddenAheadLimit?: number;
}

/**
 * Taken-in output is acknowledged in steps of this many bytes: well below
 * the back end's window (16 MiB), and none at all while a terminal merely echoes.
 */
export const ACK_STEP = 256 * 1024;

/**
 * A page the user does not see acknowledges output before its widgets have
 * taken it in (see pageHidden), up to this many bytes still waiting for them;
 * beyond it, it waits for its widgets like a visible page, so that its own
 * memory stays bounded when a terminal floods a background tab.
 */
export const HIDDEN_AHEAD_LIMIT = 64 * 1024 * 1024;

interface PendingCall {
  method: string;
  text: string;
  sent: boolean;
  resolve: (value: unknown) => void;
  reject: (err: Error) => void;
}

/** The delay before reconnect attempt number `attempt` (0-based). */
export function backoffDelay(attempt: number, backoff: Backoff = DEFAULT_BACKOFF): number {
  return Math.min(backoff.initialMs * 2 ** Math.min(attempt, 30), backoff.maxMs);
}

export class WebSocketTransport implements Transport {
  readonly kind = 'websocket' as const;

  private readonly url: string;
  private readonly onEvent: EventSink;
  private readonly onStateChange: (state: ConnectionState) => void;
  private readonly createSocket: SocketFactory;
  private readonly backoff: Backoff;
  private readonly hiddenAheadLimit: number;

  private socket: SocketLike | null = null;
  private nextId = 1;
  // Insertion order is call order, which is the order queued calls go out in.
  private readonly pending = new Map<number, PendingCall>();
  private attempt = 0;
  // Bytes of binary messages taken in since the last acknowledgement.
  private takenBytes = 0;
  // Binary messages whose events are still being taken in, by their size,
  // and not acknowledged yet (ahead: acknowledged before, see takeAhead).
  private readonly inWork = new Set<{ bytes: number; ahead: boolean }>();
  // Bytes acknowledged ahead of being taken in (a hidden page), still waiting.
  private aheadBytes = 0;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private stopped = false;
  private currentState: ConnectionState = 'connecting';

  constructor(options: WebSocketTransportOptions) {
    this.url = options.url;
    this.onEvent = options.onEvent;
    this.onStateChange = options.onStateChange ?? (() => {});
    this.createSocket = options.createSocket ?? ((url) => new WebSocket(url) as unknown as SocketLike);
    this.backoff = options.backoff ?? DEFAULT_BACKOFF;
    this.hiddenAheadLimit = options.hiddenAheadLimit ?? HIDDEN_AHEAD_LIMIT;
    if (typeof document !== 'undefined') document.addEventListener('visibilitychange', this.onVisibility);
    this.connect();
  }

  get state(): ConnectionState {
    return this.currentState;
  }

  call(method: string, args: unknown[]): Promise<unknown> {
    if (this.stopped) return Promise.reject(new Error('bridge: connection is closed'));
    const id = this.nextId++;
    let text: string;
    try {
      text = JSON.stringify({ id, method, args });
    } catch (err) {
      return Promise.reject(new Error(`bridge: cannot encode arguments of ${method}: ${errorMessage(err)}`));
    }
    return new Promise((resolve, reject) => {
      const call: PendingCall = { method, text, sent: false, resolve, reject };
      this.pending.set(id, call);
      if (this.socket && this.socket.readyState === OPEN) this.send(id, call);
    });
  }

  close(): void {
    if (this.stopped) return;
    this.stopped = true;
    if (typeof document !== 'undefined') document.removeEventListener('visibilitychange', this.onVisibility);
    if (this.reconnectTimer !== null) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      detach(socket);
      socket.close();
    }
    this.failCalls(() => true, (c) => `bridge: connection closed before ${c.method} was answered`);
    this.setState('closed');
  }

  private connect(): void {
    this.reconnectTimer = null;
    if (this.stopped) return;
    this.setState(this.attempt === 0 ? 'connecting' : 'reconnecting');
    let socket: SocketLike;
    try {
      socket = this.createSocket(this.url);
    } catch (err) {
      console.error('bridge: cannot open WebSocket', err);
      this.scheduleReconnect();
      return;
    }
    this.socket = socket;
    this.takenBytes = 0;
    this.inWork.clear();
    socket.binaryType = 'arraybuffer';
    const opened = () => {
      if (this.socket !== socket) return;
      this.attempt = 0;
      this.setState('open');
      for (const [id, call] of this.pending) {
        if (!call.sent) this.send(id, call);
      }
    };
    socket.onopen = opened;
    socket.onmessage = (ev) => {
      if (this.socket !== socket) return;
      this.receive(ev.data);
    };
    socket.onerror = () => {
      // A close event always follows; that is where the work happens.
    };
    socket.onclose = () => {
      if (this.socket !== socket) return;
      detach(socket);
      this.socket = null;
      this.failCalls(
        (c) => c.sent,
        (c) => `bridge: connection to the back end was lost before ${c.method} was answered`,
      );
      this.scheduleReconnect();
    };
    // A socket handed over already open (adoptEarlySocket) fires no more "open".
    if (socket.readyState === OPEN) opened();
  }

  private scheduleReconnect(): void {
    if (this.stopped) return;
    const delay = backoffDelay(this.attempt, this.backoff);
    this.attempt++;
    this.setState('reconnecting');
    this.reconnectTimer = setTimeout(() => this.connect(), delay);
  }

  private send(id: number, call: PendingCall): void {
    try {
      this.socket!.send(call.text);
      call.sent = true;
    } catch (err) {
      this.pending.delete(id);
      call.reject(new Error(`bridge: cannot send ${call.method}: ${errorMessage(err)}`));
    }
  }

  private receive(data: unknown): void {
    if (data instanceof ArrayBuffer || isDecodedRecords(data)) {
      const { records, bytes, error } = data instanceof ArrayBuffer ? readRecords(data) : data;
      let work: Promise<void>[] | undefined;
      for (const e of records) {
        const w = this.onEvent(e.event, e.args);
        if (w) (work ??= []).push(w);
      }
      if (error) console.warn(`bridge: ${error}`);
      const socket = this.socket;
      if (!work) {
        this.taken(socket, bytes);
        return;
      }
      const entry = { bytes, ahead: false };
      this.inWork.add(entry);
      if (pageHidden()) this.takeAhead(socket, entry);
      void Promise.allSettled(work).then(() => {
        if (entry.ahead) this.aheadBytes -= bytes;
        else if (this.inWork.delete(entry)) this.taken(socket, bytes);
      });
      return;
    }
    if (typeof data !== 'string') {
      console.warn('bridge: ignoring a frame that is neither text nor binary');
      return;
    }
    let parsed: unknown;
    try {
      parsed = JSON.parse(data);
    } catch {
      console.warn('bridge: ignoring a frame that is not JSON');
      return;
    }
    if (Array.isArray(parsed)) {
      for (const item of parsed) this.take(item);
    } else {
      this.take(parsed);
    }
  }

  // The page went out of sight: what it is still taking in counts as taken,
  // within the hidden page's limit (see pageHidden, takeAhead).
  private readonly onVisibility = () => {
    if (!pageHidden()) return;
    for (const entry of this.inWork) this.takeAhead(this.socket, entry);
  };

  // Acknowledges a message still in work now, within the hidden page's limit.
  private takeAhead(socket: SocketLike | null, entry: { bytes: number; ahead: boolean }): void {
    if (this.aheadBytes >= this.hiddenAheadLimit) return;
    this.inWork.delete(entry);
    entry.ahead = true;
    this.aheadBytes += entry.bytes;
    this.taken(socket, entry.bytes);
  }

  // A binary message's events have been taken in (a terminal widget parsed
  // its output): the back end holds terminal output back while too much of
  // it is not acknowledged, so a page that falls behind is not flooded.
  private taken(socket: SocketLike | null, bytes: number): void {
    if (socket === null || socket !== this.socket) return;
    this.takenBytes += bytes;
    if (this.takenBytes < ACK_STEP || socket.readyState !== OPEN) return;
    try {
      socket.send(JSON.stringify({ ack: this.takenBytes }));
      this.takenBytes = 0;
    } catch (err) {
      console.warn(`bridge: cannot acknowledge output: ${errorMessage(err)}`);
    }
  }

  private take(parsed: unknown): void {
    const frame = classifyFrame(parsed);
    switch (frame.type) {
      case 'event':
        this.onEvent(frame.event, frame.args);
        return;
      case 'answer': {
        const call = this.pending.get(frame.id);
        if (!call) {
          console.warn(`bridge: answer for unknown call ${frame.id}`);
          return;
        }
        this.pending.delete(frame.id);
        let value: unknown;
        try {
          value = settleAnswer(frame.answer);
        } catch (err) {
          call.reject(err as Error);
          return;
        }
        call.resolve(value);
        return;
      }
      case 'invalid':
        console.warn(`bridge: ignoring frame: ${frame.reason}`);
        return;
    }
  }

  private failCalls(which: (c: PendingCall) => boolean, message: (c: PendingCall) => string): void {
    for (const [id, call] of [...this.pending]) {
      if (!which(call)) continue;
      this.pending.delete(id);
      call.reject(new Error(message(call)));
    }
  }

  private setState(state: ConnectionState): void {
    if (state === this.currentState) return;
    this.currentState = state;
    this.onStateChange(state);
  }
}

/**
 * A page the user does not see (a browser tab in the background) gets its
 * timers slowed down, and its terminals with them: it acknowledges output as
 * it comes (up to HIDDEN_AHEAD_LIMIT), so that it holds back nobody's
 * terminal, another page's included.
 */
function pageHidden(): boolean {
  return typeof document !== 'undefined' && document.visibilityState === 'hidden';
}

function detach(socket: SocketLike): void {
  socket.onopen = null;
  socket.onmessage = null;
  socket.onerror = null;
  socket.onclose = null;
}

function isEarlyWorker(v: unknown): v is EarlyWorker {
  return typeof v === 'object' && v !== null && 'worker' in v && Array.isArray((v as EarlyWorker).notes);
}

/**
 * A socket factory that hands out, once, the socket the page's inline start
 * script opened to `url` while the script bundle loaded (window.__kelvorEarlySocket:
 * a WebSocket, or a worker running one), when it is still connecting or open,
 * and otherwise opens a new one.
 */
export function adoptEarlySocket(holder: { __kelvorEarlySocket?: unknown }, fallback: SocketFactory): SocketFactory {
  return (url) => {
    const held = holder.__kelvorEarlySocket;
    delete holder.__kelvorEarlySocket;
    if (isEarlyWorker(held)) {
      if (held.url === url) return WorkerSocket.adopt(held);
      held.worker.terminate();
      return fallback(url);
    }
    const early = held as (SocketLike & { url?: string }) | undefined;
    if (early && early.url === url && (early.readyState === CONNECTING || early.readyState === OPEN)) return early;
    if (early && early.readyState !== undefined && early.readyState <= OPEN) early.close();
    return fallback(url);
  };
}

/** The access token in a page address hash such as "#token=abc". */
export function readToken(hash: string): string | null {
  // Read by hand rather than with URLSearchParams, which would turn "+" into a space.
  for (const part of hash.replace(/^#/, '').split('&')) {
    const eq = part.indexOf('=');
    if (eq < 0 || part.slice(0, eq) !== 'token') continue;
    let token: string;
    try {
      token = decodeURIComponent(part.slice(eq + 1));
    } catch {
      token = part.slice(eq + 1);
    }
    return token || null;
  }
  return null;
}

/**
 * ws://HOST/bridge?token=TOKEN&batch=1&binary=1 for the page's own origin
 * (wss when served over https); index.html's start script opens the same address.
 */
export function bridgeUrl(location: { protocol: string; host: string }, token: string): string {
  const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
  return `${scheme}//${location.host}/bridge?token=${encodeURIComponent(token)}&batch=1&binary=1`;
}
