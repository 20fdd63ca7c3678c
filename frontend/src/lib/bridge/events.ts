// Listeners for back-end events, by event name.

/** A listener may return a promise for work the event started (see EventSink). */
export type Listener = (...args: any[]) => unknown;

const utf8 = new TextDecoder();

interface Entry {
  fn: Listener;
  bytes: boolean;
  removed?: boolean;
}

export class EventHub {
  // One entry per subscription, so the same function subscribed twice is
  // called twice and each unsubscribe removes only its own entry.
  private readonly listeners = new Map<string, Entry[]>();

  constructor(private readonly reportError: (err: unknown, event: string) => void = defaultReport) {}

  /**
   * `fn` is called with the event's arguments. An argument that came as
   * UTF-8 bytes (a terminal's output in browser mode, see readRecords) is
   * decoded to text for it.
   */
  subscribe(event: string, fn: Listener): () => void {
    return this.add(event, { fn, bytes: false });
  }

  /** As subscribe, for a listener that takes UTF-8 bytes as well as text (a terminal widget): no decoding. */
  subscribeBytes(event: string, fn: Listener): () => void {
    return this.add(event, { fn, bytes: true });
  }

  private add(event: string, entry: Entry): () => void {
    const list = this.listeners.get(event) ?? [];
    list.push(entry);
    this.listeners.set(event, list);
    return () => {
      const current = this.listeners.get(event);
      if (!current) return;
      const i = current.indexOf(entry);
      if (i < 0) return;
      entry.removed = true;
      current.splice(i, 1);
      if (current.length === 0) this.listeners.delete(event);
    };
  }

  unsubscribeAll(event: string): void {
    for (const entry of this.listeners.get(event) ?? []) entry.removed = true;
    this.listeners.delete(event);
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.length ?? 0;
  }

  /**
   * Calls every listener of the event in subscription order. A listener that
   * throws is reported and does not keep the others from running. Returns a
   * promise when a listener returned one: it settles when all of them have
   * (a rejection is reported, not passed on).
   */
  emit(event: string, args: unknown[]): Promise<void> | undefined {
    const list = this.listeners.get(event);
    if (!list) return undefined;
    let pending: Promise<unknown>[] | undefined;
    let texts: unknown[] | undefined;
    // A listener removed by an earlier one during this emission is not called.
    for (const { fn, bytes, removed } of [...list]) {
      if (removed) continue;
      try {
        const r = bytes ? fn(...args) : fn(...(texts ??= args.map(asText)));
        if (isThenable(r)) (pending ??= []).push(Promise.resolve(r).catch((err) => this.reportError(err, event)));
      } catch (err) {
        this.reportError(err, event);
      }
    }
    return pending && Promise.all(pending).then(() => undefined);
  }
}

// (isView, not instanceof: the bytes may come from another realm, as in tests.)
function asText(arg: unknown): unknown {
  return ArrayBuffer.isView(arg) ? utf8.decode(arg) : arg;
}

function defaultReport(err: unknown, event: string): void {
  console.error(`bridge: listener for "${event}" failed`, err);
}

function isThenable(v: unknown): v is PromiseLike<unknown> {
  return typeof (v as PromiseLike<unknown> | null)?.then === 'function';
}
