// The page's side of the bridge socket that runs in a worker (socket-worker.ts):
// it looks like a WebSocket to the transport. Text frames come as they came;
// binary frames come already read into events (DecodedRecords).

import type { DecodedRecords } from './frames';
import type { SocketLike } from './ws-transport';

export type WorkerCommand = { open: string } | { send: string } | { close: true };

export type WorkerNote = { open: true } | { text: string } | DecodedRecords | { closed: true };

/** The part of a Worker used here. */
export interface WorkerLike {
  postMessage(command: WorkerCommand): void;
  terminate(): void;
  onmessage: ((ev: { data: WorkerNote }) => void) | null;
  onerror: ((ev: unknown) => void) | null;
}

/** What the page's start script leaves behind when it opened the socket in a worker. */
export interface EarlyWorker {
  worker: WorkerLike;
  url: string;
  /** What the worker said before the page took it over, in order. */
  notes: WorkerNote[];
  /** Whether the worker itself failed (its script did not load or run). */
  failed: boolean;
}

/** A WebSocket's readyState values, which WorkerSocket keeps as well. */
export const CONNECTING = 0;
export const OPEN = 1;
export const CLOSING = 2;
export const CLOSED = 3;

// Once a worker could not run, sockets are opened on the page itself.
let workersFail = false;

/** Whether sockets should still be opened in workers. */
export function workersUsable(): boolean {
  return !workersFail && typeof Worker !== 'undefined';
}

export class WorkerSocket implements SocketLike {
  readyState = CONNECTING;
  binaryType = 'arraybuffer';
  onopen: ((ev: unknown) => void) | null = null;
  onmessage: ((ev: { data: unknown }) => void) | null = null;
  onclose: ((ev: unknown) => void) | null = null;
  onerror: ((ev: unknown) => void) | null = null;

  /** Opens `url` in a new worker. */
  static open(url: string, makeWorker: () => WorkerLike): WorkerSocket {
    const worker = makeWorker();
    worker.postMessage({ open: url });
    return new WorkerSocket(url, worker);
  }

  /** Takes over a worker the start script made: what it said so far is replayed. */
  static adopt(early: EarlyWorker): WorkerSocket {
    const socket = new WorkerSocket(early.url, early.worker);
    // The state at once (the transport looks at readyState when it takes the
    // socket); frames once its handlers are in place.
    const notes = early.notes.splice(0);
    const frames = notes.filter((n) => !('open' in n) && !('closed' in n));
    if (notes.some((n) => 'open' in n)) socket.readyState = OPEN;
    const closed = notes.some((n) => 'closed' in n);
    queueMicrotask(() => {
      for (const note of frames) socket.take(note);
      if (early.failed) socket.fail();
      else if (closed) socket.take({ closed: true });
    });
    return socket;
  }

  private constructor(
    readonly url: string,
    private readonly worker: WorkerLike,
  ) {
    worker.onmessage = (ev) => this.take(ev.data);
    worker.onerror = () => this.fail();
  }

  send(text: string): void {
    if (this.readyState !== OPEN) throw new Error('the socket is not open');
    this.worker.postMessage({ send: text });
  }

  close(): void {
    if (this.readyState >= CLOSING) return;
    this.readyState = CLOSING;
    this.worker.postMessage({ close: true });
  }

  // The worker's script could not load or run: no worker from now on.
  private fail(): void {
    workersFail = true;
    this.onerror?.({});
    this.take({ closed: true });
  }

  private take(note: WorkerNote): void {
    if (this.readyState === CLOSED) return;
    if ('open' in note) {
      this.readyState = OPEN;
      this.onopen?.({});
    } else if ('text' in note) {
      this.onmessage?.({ data: note.text });
    } else if ('records' in note) {
      this.onmessage?.({ data: note });
    } else {
      this.readyState = CLOSED;
      this.worker.onmessage = null;
      this.worker.onerror = null;
      this.worker.terminate();
      this.onclose?.({});
    }
  }
}
