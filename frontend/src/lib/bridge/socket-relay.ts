// The bridge's WebSocket, run in a worker of its own (browser mode).
//
// While a terminal streams output, taking in the socket's messages is work
// the page's main thread is spared: the worker runs beside it. The page gets
// text frames as they came and binary frames already read into events
// (readRecords, whose terminal output stays bytes in the message's buffer,
// handed over with it), and only hands the worker the frames it sends.
//
// Messages (worker-socket.ts is the page's side):
//   page → worker   {open: url} (first) | {send: text} | {close: true}
//   worker → page   {open: true} | {text: frame} | DecodedRecords | {closed: true}

import { readRecords } from './frames';
import type { WorkerCommand, WorkerNote } from './worker-socket';

/** The worker's global scope, as far as the relay uses it. */
export interface RelayScope {
  onmessage: ((ev: { data: WorkerCommand }) => void) | null;
  postMessage(note: WorkerNote, transfer?: Transferable[]): void;
  close(): void;
}

/** The part of a WebSocket the relay uses. */
export interface RelaySocket {
  binaryType: string;
  send(text: string): void;
  close(): void;
  onopen: (() => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  onclose: (() => void) | null;
}

/** Serves the page's commands in `scope`, with the socket `makeSocket` opens. */
export function relaySocket(scope: RelayScope, makeSocket: (url: string) => RelaySocket): void {
  let socket: RelaySocket | null = null;
  let closed = false;

  const finish = () => {
    if (closed) return;
    closed = true;
    scope.postMessage({ closed: true });
    scope.close();
  };

  const open = (url: string) => {
    try {
      socket = makeSocket(url);
    } catch {
      finish();
      return;
    }
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => scope.postMessage({ open: true });
    socket.onmessage = (ev) => {
      // The message's buffer moves to the page with it: terminal output stays in it, uncopied.
      if (ev.data instanceof ArrayBuffer) scope.postMessage(readRecords(ev.data), [ev.data]);
      else if (typeof ev.data === 'string') scope.postMessage({ text: ev.data });
    };
    // A close event always follows an error.
    socket.onclose = finish;
  };

  scope.onmessage = (ev) => {
    const command = ev.data;
    if ('open' in command) {
      if (socket === null && !closed) open(command.open);
    } else if ('send' in command) {
      socket?.send(command.send);
    } else if (socket) {
      socket.close();
    } else {
      finish();
    }
  };
}
