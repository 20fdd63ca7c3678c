// Bridge inside the desktop window (WebKitGTK).
//
// A call is posted as JSON text, {"id": N, "method": "Name", "args": [...]},
// to window.webkit.messageHandlers.kelvor; the host's reply, the answer
// object {"result": ...} or {"error": "text"}, resolves the returned promise.
// Events come the other way: the host runs
//   window.__kelvorEmit([{event, args}, ...])
// with a batch, which is dispatched one event at a time, in order. When
// listeners are still working on the batch (a terminal taking in output),
// the call returns a promise that settles once they are done: the host counts
// the batch as handed over only then, and so sends no more than the page can
// take in. A backlog in the page would hold up the window's own events (its
// menu accelerators) behind it.

import { errorMessage, eventArgs, isRecord, settleAnswer } from './frames';
import type { EventFrame, EventSink, Transport } from './types';

export interface DesktopMessageHandler {
  postMessage(message: string): Promise<unknown> | unknown;
}

export type EmitFunction = (batch: unknown) => Promise<void> | void;

/** The window properties the desktop transport reads and writes. */
export interface DesktopHost {
  webkit?: { messageHandlers?: { kelvor?: DesktopMessageHandler } };
  __kelvorEmit?: EmitFunction;
}

/** The host's message handler when the page runs inside the desktop window. */
export function findDesktopHandler(win: unknown): DesktopMessageHandler | null {
  const handler = (win as DesktopHost | undefined)?.webkit?.messageHandlers?.kelvor;
  return handler && typeof handler.postMessage === 'function' ? handler : null;
}

export class DesktopTransport implements Transport {
  readonly kind = 'desktop' as const;
  private nextId = 1;
  private readonly emit: EmitFunction;

  constructor(
    private readonly handler: DesktopMessageHandler,
    private readonly onEvent: EventSink,
    private readonly host: DesktopHost,
  ) {
    this.emit = (batch) => this.dispatch(batch);
    host.__kelvorEmit = this.emit;
  }

  async call(method: string, args: unknown[]): Promise<unknown> {
    const text = JSON.stringify({ id: this.nextId++, method, args });
    let reply: unknown;
    try {
      reply = await this.handler.postMessage(text);
    } catch (err) {
      throw new Error(errorMessage(err));
    }
    // Some hosts hand the answer back as JSON text rather than an object.
    if (typeof reply === 'string') {
      try {
        reply = JSON.parse(reply);
      } catch {
        throw new Error(`bridge: answer to ${method} is not JSON`);
      }
    }
    return settleAnswer(reply);
  }

  close(): void {
    if (this.host.__kelvorEmit === this.emit) delete this.host.__kelvorEmit;
  }

  private dispatch(batch: unknown): Promise<void> | undefined {
    let list = batch;
    if (typeof list === 'string') {
      try {
        list = JSON.parse(list);
      } catch {
        console.warn('bridge: ignoring an event batch that is not JSON');
        return undefined;
      }
    }
    if (!Array.isArray(list)) list = [list];
    let pending: Promise<void>[] | undefined;
    for (const item of list as unknown[]) {
      if (!isRecord(item) || typeof item.event !== 'string') {
        console.warn('bridge: ignoring a malformed event', item);
        continue;
      }
      const work = this.onEvent(item.event, eventArgs(item as unknown as EventFrame));
      if (work) (pending ??= []).push(work);
    }
    // A listener that failed must not stop the stream: the batch is done either way.
    return pending && Promise.all(pending).then(done, done);
  }
}

function done(): void {}
