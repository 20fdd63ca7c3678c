// Listeners for back-end events, by event name.

export type Listener = (...args: any[]) => void;

export class EventHub {
  // One entry per subscription, so the same function subscribed twice is
  // called twice and each unsubscribe removes only its own entry.
  private readonly listeners = new Map<string, { fn: Listener }[]>();

  constructor(private readonly reportError: (err: unknown, event: string) => void = defaultReport) {}

  subscribe(event: string, fn: Listener): () => void {
    const entry = { fn };
    const list = this.listeners.get(event) ?? [];
    list.push(entry);
    this.listeners.set(event, list);
    return () => {
      const current = this.listeners.get(event);
      if (!current) return;
      const i = current.indexOf(entry);
      if (i < 0) return;
      current.splice(i, 1);
      if (current.length === 0) this.listeners.delete(event);
    };
  }

  unsubscribeAll(event: string): void {
    this.listeners.delete(event);
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.length ?? 0;
  }

  /**
   * Calls every listener of the event in subscription order. A listener that
   * throws is reported and does not keep the others from running.
   */
  emit(event: string, args: unknown[]): void {
    const list = this.listeners.get(event);
    if (!list) return;
    for (const { fn } of [...list]) {
      try {
        fn(...args);
      } catch (err) {
        this.reportError(err, event);
      }
    }
  }
}

function defaultReport(err: unknown, event: string): void {
  console.error(`bridge: listener for "${event}" failed`, err);
}
