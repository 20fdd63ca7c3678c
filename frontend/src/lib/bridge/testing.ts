// Test doubles for the bridge: a scriptable WebSocket and an in-memory transport.

import type { SocketLike } from './ws-transport';
import type { Transport } from './types';

export class FakeSocket implements SocketLike {
  static created: FakeSocket[] = [];

  readyState = 0;
  binaryType = 'blob';
  readonly sent: string[] = [];
  closedByClient = false;
  onopen: ((ev: unknown) => void) | null = null;
  onmessage: ((ev: { data: unknown }) => void) | null = null;
  onclose: ((ev: unknown) => void) | null = null;
  onerror: ((ev: unknown) => void) | null = null;

  constructor(readonly url: string) {
    FakeSocket.created.push(this);
  }

  static latest(): FakeSocket {
    const s = FakeSocket.created.at(-1);
    if (!s) throw new Error('no socket was created');
    return s;
  }

  static factory = (url: string): FakeSocket => new FakeSocket(url);

  send(data: string): void {
    if (this.readyState !== 1) throw new Error('InvalidStateError: socket is not open');
    this.sent.push(data);
  }

  close(): void {
    this.closedByClient = true;
    this.readyState = 3;
  }

  // Driven by tests.

  open(): void {
    this.readyState = 1;
    this.onopen?.({});
  }

  receive(frame: unknown): void {
    this.onmessage?.({ data: typeof frame === 'string' || frame instanceof ArrayBuffer ? frame : JSON.stringify(frame) });
  }

  drop(): void {
    this.readyState = 3;
    this.onerror?.({});
    this.onclose?.({ code: 1006 });
  }

  frames(): { id: number; method: string; args: unknown[] }[] {
    return this.sent.map((s) => JSON.parse(s));
  }
}

/** A transport that answers from a table of handlers and records every call. */
export class MemoryTransport implements Transport {
  readonly kind = 'websocket' as const;
  readonly calls: { method: string; args: unknown[] }[] = [];

  constructor(private readonly handlers: Record<string, (...args: any[]) => unknown> = {}) {}

  async call(method: string, args: unknown[]): Promise<unknown> {
    this.calls.push({ method, args });
    const handler = this.handlers[method];
    if (!handler) throw new Error(`unknown method: ${method}`);
    return await handler(...args);
  }

  close(): void {}
}
