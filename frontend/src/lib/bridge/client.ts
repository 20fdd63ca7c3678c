// The one interface the page uses to talk to the back end, whichever
// transport carries the calls.

import { DesktopTransport, findDesktopHandler, type DesktopHost } from './desktop-transport';
import { EventHub, type Listener } from './events';
import type { EventSink, Transport } from './types';
import {
  adoptEarlySocket,
  bridgeUrl,
  readToken,
  WebSocketTransport,
  type ConnectionState,
  type SocketFactory,
  type SocketLike,
} from './ws-transport';
import { WorkerSocket, workersUsable, type WorkerLike } from './worker-socket';

export type { ConnectionState };

export interface TransportHooks {
  emit: EventSink;
  setState: (state: ConnectionState) => void;
}

export class Bridge {
  readonly transport: Transport;
  private readonly hub = new EventHub();
  private readonly stateListeners = new Set<(state: ConnectionState) => void>();
  private currentState: ConnectionState = 'connecting';

  constructor(makeTransport: (hooks: TransportHooks) => Transport) {
    this.transport = makeTransport({
      emit: (event, args) => this.hub.emit(event, args),
      setState: (state) => {
        this.currentState = state;
        for (const fn of [...this.stateListeners]) fn(state);
      },
    });
  }

  /** Calls a back-end method by name; rejects with an Error carrying the back end's error text. */
  call<T = unknown>(method: string, ...args: unknown[]): Promise<T> {
    return this.transport.call(method, args) as Promise<T>;
  }

  /** Listens to a back-end event; returns the function that stops listening. */
  subscribe(event: string, fn: Listener): () => void {
    return this.hub.subscribe(event, fn);
  }

  /** As subscribe, but a terminal's output may come as UTF-8 bytes (Uint8Array) as well as text. */
  subscribeBytes(event: string, fn: Listener): () => void {
    return this.hub.subscribeBytes(event, fn);
  }

  unsubscribeAll(event: string): void {
    this.hub.unsubscribeAll(event);
  }

  get connectionState(): ConnectionState {
    return this.currentState;
  }

  /** Follows the connection state, starting with the current one. */
  onConnectionState(fn: (state: ConnectionState) => void): () => void {
    this.stateListeners.add(fn);
    fn(this.currentState);
    return () => this.stateListeners.delete(fn);
  }

  close(): void {
    this.transport.close();
  }
}

export interface CreateBridgeOptions {
  /** The window to look in for the desktop host and the page address. */
  win?: Window;
  /** WebSocket maker, for tests. */
  createSocket?: SocketFactory;
}

/**
 * The bridge for where the page runs: the desktop window's message handler
 * when there is one, else a WebSocket back to the server that served the page,
 * authorised by the token in the page address ("#token=...").
 */
export function createBridge(options: CreateBridgeOptions = {}): Bridge {
  const win = options.win ?? window;
  const handler = findDesktopHandler(win);
  if (handler) {
    return new Bridge(({ emit, setState }) => {
      const transport = new DesktopTransport(handler, emit, win as unknown as DesktopHost);
      setState('open');
      return transport;
    });
  }
  const token = readToken(win.location.hash);
  if (!token) {
    throw new Error('The page address has no access token (#token=...). Open the address the back end printed.');
  }
  const url = bridgeUrl(win.location, token);
  const createSocket = adoptEarlySocket(
    win as unknown as { __kelvorEarlySocket?: unknown },
    options.createSocket ?? openSocket,
  );
  return new Bridge(({ emit, setState }) => new WebSocketTransport({ url, onEvent: emit, onStateChange: setState, createSocket }));
}

// The bridge socket runs in a worker where the browser has workers (see
// socket-worker.ts), otherwise on the page.
function openSocket(url: string): SocketLike {
  if (workersUsable()) {
    try {
      return WorkerSocket.open(url, () => new Worker(new URL('./socket-worker.ts', import.meta.url), { type: 'module' }) as unknown as WorkerLike);
    } catch {
      // A plain socket below.
    }
  }
  return new WebSocket(url) as unknown as SocketLike;
}
